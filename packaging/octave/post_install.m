function post_install (desc)
  % Run by pkg install: moves each module's help text from the package folder beside the
  % module, since Octave shows a module's help only from a file in the module's own folder.
  modules = dir (fullfile (desc.archprefix, '*', '*.mex'));
  if (isempty (modules))
    error ('qv5: cannot find the installed modules under %s', desc.archprefix);
  end
  for k = 1:numel (modules)
    [folder, command] = fileparts (fullfile (modules(k).folder, modules(k).name));
    [moved, message] = movefile (fullfile (desc.dir, [command '.m']), folder);
    if (~moved)
      error ('qv5: cannot move the help of %s beside it: %s', command, message);
    end
  end
end
