function failures = build_script_octave_test (source)
  % Runs build_bridge_modules.m from SOURCE in Octave, laid out as the Windows archive has it
  % (the script in win64/source/, the help texts in win64/), with a mex that keeps its command
  % lines: one for each command of the build (QV5_COMMANDS) and for nothing else, not for a
  % user's own script beside them, as INSTALL.txt writes it out for Octave, sources from the
  % script's folder, each module into the folder above it. A command of the build without a
  % help text, or one the script does not build, fails by name. Its MATLAB branch is not run
  % here.
  global mex_calls
  mex_calls = {};
  commands = strsplit (getenv ("QV5_COMMANDS"), ",");
  win64 = tempname ();
  there = fullfile (win64, "win64");
  here = fullfile (there, "source");
  mkdir (here);
  unwind_protect
    copyfile (fullfile (source, "build_bridge_modules.m"), here);
    failures = 0;
    for k = 1:numel (commands)
      help_text = fullfile (source, "..", "help", [commands{k} ".m"]);
      if (! exist (help_text, "file"))
        printf ("FAIL %s: no help text %s\n", commands{k}, help_text);
        failures += 1;
      else
        copyfile (help_text, there);
      end
    end
    % A user's own script beside them is not a command.
    user_script = fopen (fullfile (there, "my_capture.m"), "w");
    fputs (user_script, "% my own capture, calling scopegrab\nm = scopegrab(1e6, 500, 4, 4);\n");
    fclose (user_script);
    addpath (fullfile (fileparts (mfilename ("fullpath")), "fake_mex"));
    addpath (here);
    build_bridge_modules ();
    rmpath (here);
    for k = 1:numel (commands)
      want = {["-DQV5_COMMAND=" commands{k}], "-o", fullfile(there, [commands{k} ".mex"]), ...
              fullfile(here, "module_link.cpp"), fullfile(here, "module_call.cpp"), ...
              fullfile(here, "messages.cpp"), fullfile(here, "protocol.cpp")};
      if (! any (cellfun (@(call) isequal (call, want), mex_calls)))
        printf ("FAIL %s: no mex call %s\n", commands{k}, strjoin (want, " "));
        failures += 1;
      else
        printf ("ok   %s\n", strjoin (want, " "));
      end
    end
    if (numel (mex_calls) != numel (commands))
      printf ("FAIL %d mex calls, expected %d: %s\n", numel (mex_calls), numel (commands), ...
              strjoin (cellfun (@(call) call{1}, mex_calls, "UniformOutput", false), " "));
      failures += 1;
    end
    printf ("%d passed, %d failed\n", numel (commands) + 1 - failures, failures);
  unwind_protect_cleanup
    confirm_recursive_rmdir (false, "local");
    rmdir (win64, "s");
  end_unwind_protect
end
