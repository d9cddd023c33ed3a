function mex (varargin)
  % Stands for a 64-bit Windows host's mex in the archive test, which runs the archive's
  % build_bridge_modules in Octave on this machine: builds the module asked for with the
  % 64-bit MinGW compiler against the test host's mex.h and import libraries. QV5_MEX64_COMPILE
  % is the compiler and its options, QV5_MEX64_LIBS what to link, each separated by tabs.
  % Takes both forms: Octave's -o FILE, and MATLAB's -outdir DIR -output NAME (NAME.mexw64).
  compile = strsplit (getenv ("QV5_MEX64_COMPILE"), "\t");
  libs = strsplit (getenv ("QV5_MEX64_LIBS"), "\t");
  args = varargin;
  outdir = find (strcmp (args, "-outdir"));
  if (! isempty (outdir))
    output = find (strcmp (args, "-output"));
    file = fullfile (args{outdir + 1}, [args{output + 1} ".mexw64"]);
    args([outdir, outdir + 1, output, output + 1]) = [];
    args = [args, {"-o", file}];
  end
  words = [compile, args, libs];
  quoted = cellfun (@(w) ["'" strrep(w, "'", "'\\''") "'"], words, "UniformOutput", false);
  [status, shown] = system (strjoin (quoted, " "));
  if (status != 0)
    error ("mex: %s failed:\n%s", strjoin (words, " "), shown);
  end
end
