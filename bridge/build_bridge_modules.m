function build_bridge_modules()
%BUILD_BRIDGE_MODULES Builds the 64-bit scopegrab, scopestamp and scopeseries.
%   build_bridge_modules builds, with the mex of the MATLAB or Octave it runs in, the three
%   modules that pass each call to qv5_bridge.exe, from client.cpp and protocol.cpp in this
%   folder, into the folder above it, where qv5_bridge.exe is. For each command it runs, in
%   MATLAB
%      mex -DQV5_COMMAND=scopegrab -outdir .. -output scopegrab client.cpp protocol.cpp
%   and in Octave
%      mex -DQV5_COMMAND=scopegrab -o ../scopegrab.mex client.cpp protocol.cpp
here = fileparts(mfilename('fullpath'));
there = fileparts(here);
sources = {fullfile(here, 'client.cpp'), fullfile(here, 'protocol.cpp')};
commands = {'scopegrab', 'scopestamp', 'scopeseries'};
for k = 1:length(commands)
  name = commands{k};
  if exist('OCTAVE_VERSION', 'builtin')
    mex(['-DQV5_COMMAND=' name], '-o', fullfile(there, [name '.mex']), sources{:});
  else
    mex(['-DQV5_COMMAND=' name], '-outdir', there, '-output', name, sources{:});
  end
  disp(['built ' name ' beside qv5_bridge.exe']);
end
