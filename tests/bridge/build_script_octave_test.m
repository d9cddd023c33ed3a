function failures = build_script_octave_test (source)
  % Runs build_bridge_modules.m from SOURCE in Octave, with a mex that keeps its command
  % lines: one per command, as INSTALL.txt writes it out for Octave, sources from the
  % script's folder, each module into the folder above it. Its MATLAB branch is not run
  % here.
  global mex_calls
  mex_calls = {};
  addpath (fullfile (fileparts (mfilename ("fullpath")), "fake_mex"));
  addpath (source);
  build_bridge_modules ();
  failures = 0;
  commands = {"scopegrab", "scopestamp", "scopeseries"};
  there = fileparts (source);
  for k = 1:numel (commands)
    want = {["-DQV5_COMMAND=" commands{k}], "-o", fullfile(there, [commands{k} ".mex"]), ...
            fullfile(source, "client.cpp"), fullfile(source, "protocol.cpp")};
    if (k > numel (mex_calls) || ! isequal (mex_calls{k}, want))
      printf ("FAIL mex call %d: %s\n", k, disp (mex_calls(k:end)));
      failures += 1;
    else
      printf ("ok   %s\n", strjoin (mex_calls{k}, " "));
    end
  end
  if (numel (mex_calls) != numel (commands))
    printf ("FAIL %d mex calls, expected %d\n", numel (mex_calls), numel (commands));
    failures += 1;
  end
  printf ("%d passed, %d failed\n", numel (commands) - failures, failures);
end
