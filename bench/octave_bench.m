% Octave's cost per scopegrab call against its cost of calling a module that only creates the
% result matrix (null_capture), for 1, 500 and 65535 samples.
calls = 2000;
printf ("\nGNU Octave, microseconds per call (%d calls each)\n", calls);
printf ("%8s %12s %14s %7s\n", "samples", "scopegrab", "null_capture", "ratio");
for samples = [1 500 65535]
  scopegrab (1e6, samples, 4, 4);          % warm-up: both modules loaded by Octave
  null_capture (1e6, samples, 4, 4);
  tic ();
  for k = 1:calls
    m = scopegrab (1e6, samples, 4, 4);
  end
  command = toc () / calls * 1e6;
  tic ();
  for k = 1:calls
    m = null_capture (1e6, samples, 4, 4);
  end
  baseline = toc () / calls * 1e6;
  printf ("%8d %12.2f %14.2f %7.2f\n", samples, command, baseline, command / baseline);
end
