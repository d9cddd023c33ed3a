function build_bridge_modules()
%BUILD_BRIDGE_MODULES Builds the 64-bit modules of the QV5 commands.
%   build_bridge_modules builds, with the mex of the MATLAB or Octave it runs in, the modules
%   that pass each call to qv5_bridge.exe, from module_link.cpp, module_call.cpp,
%   messages.cpp and protocol.cpp in this folder,
%   into the folder above it, where qv5_bridge.exe is: one for each command whose help text
%   is there (a file NAME.m whose first line opens with %NAME in capitals). For each command
%   it runs, in MATLAB
%      mex -DQV5_COMMAND=scopegrab -outdir .. -output scopegrab module_link.cpp ...
%          module_call.cpp messages.cpp protocol.cpp
%   and in Octave
%      mex -DQV5_COMMAND=scopegrab -o ../scopegrab.mex module_link.cpp module_call.cpp ...
%          messages.cpp protocol.cpp
here = fileparts(mfilename('fullpath'));
there = fileparts(here);
sources = {fullfile(here, 'module_link.cpp'), fullfile(here, 'module_call.cpp'), ...
           fullfile(here, 'messages.cpp'), fullfile(here, 'protocol.cpp')};
texts = dir(fullfile(there, '*.m'));
built = 0;
for k = 1:length(texts)
  name = texts(k).name(1:end-2);
  file = fopen(fullfile(there, texts(k).name), 'r');
  first = fgetl(file);
  fclose(file);
  if ischar(first) & strncmp(first, ['%' upper(name) ' '], length(name) + 2)
    if exist('OCTAVE_VERSION', 'builtin')
      mex(['-DQV5_COMMAND=' name], '-o', fullfile(there, [name '.mex']), sources{:});
    else
      mex(['-DQV5_COMMAND=' name], '-outdir', there, '-output', name, sources{:});
    end
    disp(['built ' name ' beside qv5_bridge.exe']);
    built = built + 1;
  end
end
if built == 0
  error(['build_bridge_modules: no help text of a command in ' there]);
end
