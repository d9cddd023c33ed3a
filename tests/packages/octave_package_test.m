function failures = octave_package_test (tarball, scratch, quick_start)
  % Runs the README's quick start for the Octave package, the file QUICK_START, in the folder
  % of TARBALL, with every package list and prefix in SCRATCH, so that neither this user's
  % nor the machine's are touched, whoever runs it. Then captures from a folder that holds a
  % bogus qv5_m.dll, runs its commands' tests and demos, shows its news, describes the
  % package, runs its examples, reads the help, uninstalls it and checks that nothing of it
  % is left. Returns the number of failed checks.
  prefix = fullfile (scratch, 'prefix');
  elsewhere = fullfile (scratch, 'elsewhere');
  mkdir (prefix);
  mkdir (elsewhere);
  fclose (fopen (fullfile (elsewhere, 'qv5_m.dll'), 'w'));   % must never be loaded
  pkg ('prefix', prefix, prefix);
  pkg ('local_list', fullfile (prefix, 'octave_packages'));
  pkg ('global_list', fullfile (prefix, 'global_octave_packages'));   % as root, pkg uses it
  failed = [];

  cd (fileparts (tarball));
  code = fileread (quick_start);
  printf ('the quick start:\n%s', code);
  eval (code);
  while_installed = getenv ('QV5_WHILE_INSTALLED');   % a check of the machine's lists
  if (~isempty (while_installed))
    [status, shown] = system (while_installed);
    printf ('%s', shown);
    failed(end + 1) = check (status, 0, 'the machine''s lists, installed');
  end
  cd (elsewhere);
  % Every capture of the build is in the package, and captures with all its outputs.
  addpath (fullfile (fileparts (mfilename ('fullpath')), '..', 'octave'));
  commands = build_commands ();
  for k = 1:size (commands, 1)
    [command, count, most] = commands{k, :};
    records = max ([count{:}, 1]);
    out = cell (1, most);
    [out{:}] = feval (command, 1e6, 100, 4, 4, count{:});
    failed(end + 1) = check (size (out{1}), [100 2 * records], [command ' captures']);
    failed(end + 1) = check (out{1}(26, 2 * records - 1), 1.5, ...
                             [command ': its last record holds the simulated signal']);
    failed(end + 1) = check (out{most}, [1e6 4 4], [command ' gives the rate and ranges used']);
    if (most == 3)
      failed(end + 1) = check (size (out{2}), [1 records], [command ' stamps each record']);
    end
    failed(end + 1) = check (strncmp (which (command), prefix, numel (prefix)), true, ...
                             [command ' is ' which(command)]);
  end
  % The driver that answers is the simulated one installed beside the modules.
  [driver, simulated] = scopedriver ();
  failed(end + 1) = check (simulated, true, ['scopedriver: ' driver ' is the simulated one']);
  failed(end + 1) = check (driver, fullfile (fileparts (which ('scopedriver')), 'qv5_m.dll'), ...
                           'scopedriver names the driver beside the modules');
  module = which ('scopegrab');
  [~, runpath] = system (['readelf -d ' module ' | grep -E "RPATH|RUNPATH"']);
  failed(end + 1) = check (strtrim (regexprep (runpath, '.*\[(.*)\].*', '$1')), '$ORIGIN', ...
                     'the module searches its own folder only');
  % The simulated instrument keeps time as the instrument does: a record lasts its samples
  % over its rate, and stamped captures of 500 samples at 1 MHz come at most 2000 a second.
  tic;
  scopegrab (1e3, 500, 4, 4);
  took = toc;
  failed(end + 1) = check (took >= 0.5, true, sprintf ('500 samples at 1 kHz take %.3f s', took));
  shown = evalc ('stamp_loop');
  rate = regexp (shown, ' (\d+) captures/s', 'tokens', 'once');
  failed(end + 1) = check (~isempty (rate) && str2double (rate{1}) <= 2000, true, ...
                           ['stamp_loop within the instrument''s rate: ' shown]);
  text = evalc ('help scopegrab');
  failed(end + 1) = check (isempty (strfind (text, 'M = SCOPEGRAB(SAMPLEFREQ, NSAMPLES')), false, ...
                     'help scopegrab');
  found = evalc ('lookfor QV5');
  for command = commands(:, 1)'
    failed(end + 1) = check (isempty (strfind (found, command{1})), false, ['lookfor finds ' command{1}]);
  end

  % Octave's habits: each command's tests pass on the simulated instrument, and there are
  % some; its demo runs, and with no display says where its picture went, without the
  % gnuplot toolkit's warning; news shows the NEWS of the version installed.
  for command = build_commands ('every')(:, 1)'
    [passed, total] = test (command{1}, 'quiet', stdout);
    failed(end + 1) = check (total > 0 && passed == total, true, ...
                             sprintf ('test %s: %d of %d passed', command{1}, passed, total));
    if (~any (strcmp (command{1}, commands(:, 1))))
      continue;   % only the captures have a demo
    end
    try
      shown = evalc (['demo ' command{1}]);
      caught = '';
    catch err
      caught = err.message;
    end
    close all;
    failed(end + 1) = check (caught, '', ['demo ' command{1} ' runs']);
    failed(end + 1) = check (isempty (strfind (shown, [command{1} ' example 1'])), false, ...
                             ['demo ' command{1} ' shows its demo']);
    if ~have_window_system
      picture = regexp (shown, 'No display: the plot is in (\S+\.png)', 'tokens', 'once');
      failed(end + 1) = check (~isempty (picture) && exist (picture{1}, 'file') == 2, true, ...
                               ['demo ' command{1} ' without a display says where its PNG is']);
      failed(end + 1) = check (isempty (strfind (shown, 'toolkit is discouraged')), true, ...
                               ['demo ' command{1} ' without a display: no gnuplot warning']);
      if ~isempty (picture)
        delete (picture{1});
      end
    end
  end
  installed = pkg ('list', 'qv5');   % for this user or every user, as pkg installed it
  shown = evalc ('news qv5');
  failed(end + 1) = check (isempty (strfind (shown, ['changes for qv5 ' installed{1}.version ':'])), ...
                           false, ['news qv5 shows the NEWS of ' installed{1}.version]);

  % pkg describe reads DESCRIPTION's Depends line and, verbose, the INDEX.
  described = evalc ('pkg describe qv5');
  failed(end + 1) = check (isempty (regexp (described, 'Depends on:\s+octave >= \d')), false, ...
                           'pkg describe qv5 names the Octave it needs');
  summary = regexp (described, 'Short description:\s*\n\t([^\n]*)', 'tokens', 'once');
  failed(end + 1) = check (~isempty (summary) && isempty (strfind (summary{1}, '  ')) && ...
                           ~isempty (regexp (summary{1}, 'mkoctfile and g\+\+\.$')), true, ...
                           'pkg describe qv5 shows the whole description, with single spaces');
  failed(end + 1) = check (~isempty (summary) && ...
                           ~isempty (regexp (summary{1}, 'On Linux[^.]*simulated QV5')), true, ...
                           'pkg describe qv5 says that on Linux it captures from a simulated QV5');
  described = evalc ('pkg describe -verbose qv5');
  failed(end + 1) = check (isempty (regexp (described, 'Examples\s+capture_demo\s+plot_capture')), ...
                           false, 'pkg describe -verbose qv5 lists the examples');

  % The examples come with the package and run by name; a plot goes to a new file.
  for example = {'capture_demo', 'stamp_loop', 'plot_capture', 'series_average', 'log_series'}
    failed(end + 1) = check (strncmp (which (example{1}), prefix, numel (prefix)), true, ...
                             [example{1} ' is in the package']);
  end
  shown = evalc ('plot_capture');
  picture = regexp (shown, 'picture: (.*\.png)\n', 'tokens', 'once');
  failed(end + 1) = check (~isempty (picture) && exist (picture{1}, 'file') == 2, true, ...
                           ['plot_capture says where its plot went: ' shown]);
  if (~isempty (picture))
    delete (picture{1});
  end

  pkg ('unload', 'qv5');
  pkg ('uninstall', 'qv5');
  [~, left] = system (['find ' prefix ' -mindepth 1 ! -name octave_packages ' ...
                        '! -name global_octave_packages']);
  failed(end + 1) = check (strtrim (left), '', 'nothing but the package lists is left');
  failed(end + 1) = check (isempty (pkg ('list')), true, 'the package list is empty');
  failures = sum (failed);
  printf ('%d passed, %d failed\n', numel (failed) - failures, failures);
end

function failed = check (got, want, what)
  failed = ~isequal (got, want);
  if (failed)
    printf ('FAIL %s: got %s, expected %s\n', what, disp (got), disp (want));
  else
    printf ('ok   %s\n', what);
  end
end
