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

% 100 records of 500 samples with their stamps: one scopeseries call against 100 scopestamp
% calls, with opening the instrument taking 0 and 50 ms.
printf ("\nGNU Octave, 100 records of 500 x 2 with stamps, records per second\n");
printf ("%8s %12s %16s %6s\n", "open ms", "scopeseries", "100 scopestamp", "ratio");
for open_ms = [0 50]
  setenv ("QV5_SIM_OPEN_MS", num2str (open_ms));
  rounds = 1 + 49 * (open_ms == 0);   # enough to time at 0 ms, a few seconds at 50
  tic ();
  for k = 1:rounds
    [m, t] = scopeseries (1e6, 500, 4, 4, 100);
  end
  series = 100 * rounds / toc ();
  calls = 100 * (1 + 9 * (open_ms == 0));
  tic ();
  for k = 1:calls
    [m, t] = scopestamp (1e6, 500, 4, 4);
  end
  stamps = calls / toc ();
  printf ("%8d %12.0f %16.0f %6.1f\n", open_ms, series, stamps, series / stamps);
end
unsetenv ("QV5_SIM_OPEN_MS");
