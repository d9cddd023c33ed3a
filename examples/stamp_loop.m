function stamp_loop(captures)
%STAMP_LOOP Take timestamped captures with scopestamp and report their rate and spacing.
%   STAMP_LOOP takes 20 captures of 500 samples per channel at 1 MHz, one call each, and
%   reports the captures per second, which the record's own 0.5 ms bound to at most 2000,
%   and the spacing between their stamps. Stamps are whole milliseconds: captures less than
%   1 ms apart may share one. STAMP_LOOP(CAPTURES) takes
%   CAPTURES captures (1 or more; the spacing needs 2 or more).
if nargin < 1
  captures = 20;
end
if captures < 1
  error('stamp_loop: captures must be 1 or more');
end
if exist('onCleanup')   % newer hosts: the session put back on every way out, Ctrl-C too
  guard = session_guard;
end
samplefreq = 1e6;
samples = 500;

stamps = zeros(captures, 1);
tic;
for k = 1:captures
  [m, stamps(k), s] = scopestamp(samplefreq, samples, 4, 4);
end
elapsed = toc;

last = stamps(end);
clock_time = sprintf('%02d:%02d:%06.3f UTC', floor(last / 3600000), ...
                     mod(floor(last / 60000), 60), mod(last, 60000) / 1000);
if captures == 1
  fprintf('1 capture of %d x 2 at %g Hz in %.3f s, read at %s\n', size(m, 1), s(1), elapsed, ...
          clock_time);
else
  spacing = diff(stamps);
  across = spacing < 0;                          % a series across UTC midnight
  spacing(across) = spacing(across) + 86400000;
  fprintf(['%d captures of %d x 2 at %g Hz in %.3f s: %.0f captures/s; whole-ms stamps ' ...
           '%.2f ms apart on average (%.0f to %.0f ms); last at %s\n'], ...
          captures, size(m, 1), s(1), elapsed, captures / elapsed, mean(spacing), ...
          min(spacing), max(spacing), clock_time);
end
