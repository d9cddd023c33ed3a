% Captures both channels once with scopegrab and says what was captured.
samplefreq = 1e6;            % samples per second
samples = 500;               % samples per channel
m = scopegrab (samplefreq, samples, 4, 4);
printf ("scopegrab(%g, %d, 4, 4): %d rows x %d columns at %g Hz\n", ...
        samplefreq, samples, rows (m), columns (m), samplefreq);
for ch = 1:2
  printf ("  channel %d: min %.4f V, max %.4f V\n", ch, min (m(:, ch)), max (m(:, ch)));
end
