% Captures both channels once with scopegrab and says what was captured.
samplefreq = 1e6;            % samples per second
samples = 500;               % samples per channel
[m, s] = scopegrab(samplefreq, samples, 4, 4);
fprintf('scopegrab(%g, %d, 4, 4): %d rows x %d columns\n', samplefreq, samples, ...
        size(m, 1), size(m, 2));
for ch = 1:2
  fprintf('  channel %d: min %.4f V, max %.4f V\n', ch, min(m(:, ch)), max(m(:, ch)));
end
fprintf('  taken at %g Hz in ranges of %g V and %g V (what the instrument made of the request)\n', ...
        s(1), s(2), s(3));
