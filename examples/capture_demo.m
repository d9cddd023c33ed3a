function capture_demo
%CAPTURE_DEMO Capture both channels once with scopegrab and say what was captured.
%   CAPTURE_DEMO takes 500 samples per channel at 1 MHz in the 4 V ranges and prints the
%   shape of the result, each channel's extremes, the rate and ranges the instrument used,
%   and which driver answered (SCOPEDRIVER): the simulated instrument's signal looks real.
if exist('onCleanup')   % newer hosts: the session put back on every way out, Ctrl-C too
  guard = session_guard;
end
samplefreq = 1e6;   % samples per second
samples = 500;      % samples per channel
[m, s] = scopegrab(samplefreq, samples, 4, 4);
fprintf('scopegrab(%g, %d, 4, 4): %d rows x %d columns\n', samplefreq, samples, ...
        size(m, 1), size(m, 2));
for ch = 1:2
  fprintf('  channel %d: min %.4f V, max %.4f V\n', ch, min(m(:, ch)), max(m(:, ch)));
end
fprintf('  taken at %g Hz in ranges of %g V and %g V (what the instrument made of the request)\n', ...
        s(1), s(2), s(3));
try   % a host that cannot tell (through the 64-bit bridge, as yet) says why
  [driver, simulated] = scopedriver;
  if simulated
    fprintf('  driver: %s, the simulated instrument\n', driver);
  else
    fprintf('  driver: %s\n', driver);
  end
catch
  fprintf('  driver: not told (%s)\n', deblank(lasterr));
end
