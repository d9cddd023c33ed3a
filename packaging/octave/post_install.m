function post_install (desc)
  % Run by pkg install: moves the help texts from the package folder beside the modules,
  % since Octave shows a module's help only from a file in the module's own folder.
  modules = dir (fullfile (desc.archprefix, '*', 'scopegrab.mex'));
  if (numel (modules) ~= 1)
    error ('qv5: cannot find the installed modules under %s', desc.archprefix);
  end
  for command = {'scopegrab', 'scopestamp', 'scopeseries'}
    [moved, message] = movefile (fullfile (desc.dir, [command{1} '.m']), modules(1).folder);
    if (~moved)
      error ('qv5: cannot move the help of %s beside it: %s', command{1}, message);
    end
  end
end
