function failures = octave_package_test (tarball, scratch)
  % Installs the Octave package TARBALL into a fresh package prefix under SCRATCH, loads it,
  % captures from a folder that holds a bogus qv5_m.dll, reads the help, uninstalls it and
  % checks that nothing of it is left. Returns the number of failed checks.
  prefix = fullfile (scratch, 'prefix');
  elsewhere = fullfile (scratch, 'elsewhere');
  mkdir (prefix);
  mkdir (elsewhere);
  fclose (fopen (fullfile (elsewhere, 'qv5_m.dll'), 'w'));   % must never be loaded
  pkg ('prefix', prefix, prefix);
  pkg ('local_list', fullfile (prefix, 'octave_packages'));
  failed = [];

  pkg ('install', tarball);
  cd (elsewhere);
  pkg ('load', 'qv5');
  failed(end + 1) = check (size (scopegrab (1e6, 500, 4, 4)), [500 2], 'scopegrab captures');
  [m, t] = scopestamp (1e6, 500, 4, 4);
  failed(end + 1) = check ([size(m), size(t)], [500 2 1 1], 'scopestamp captures and stamps');
  [m, t] = scopeseries (1e6, 100, 4, 4, 3);
  failed(end + 1) = check ([size(m), size(t)], [100 6 1 3], 'scopeseries takes three records');
  failed(end + 1) = check (m(26, 5), 1.5, 'the records hold the simulated signal');
  module = which ('scopegrab');
  failed(end + 1) = check (strncmp (module, prefix, numel (prefix)), true, ['scopegrab is ' module]);
  [~, runpath] = system (['readelf -d ' module ' | grep -E "RPATH|RUNPATH"']);
  failed(end + 1) = check (strtrim (regexprep (runpath, '.*\[(.*)\].*', '$1')), '$ORIGIN', ...
                     'the module searches its own folder only');
  text = evalc ('help scopegrab');
  failed(end + 1) = check (isempty (strfind (text, 'M = SCOPEGRAB(SAMPLEFREQ, NSAMPLES')), false, ...
                     'help scopegrab');
  found = evalc ('lookfor QV5');
  for command = {'scopegrab', 'scopestamp', 'scopeseries'}
    failed(end + 1) = check (isempty (strfind (found, command{1})), false, ['lookfor finds ' command{1}]);
  end

  pkg ('unload', 'qv5');
  pkg ('uninstall', 'qv5');
  [~, left] = system (['find ' prefix ' -mindepth 1']);
  failed(end + 1) = check (strtrim (left), fullfile (prefix, 'octave_packages'), ...
                           'nothing but the empty package list is left');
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
