%SCOPESTAMP Capture both channels of the QV5 with the UTC time of day.
%
%   [M, T] = SCOPESTAMP(SAMPLEFREQ, NSAMPLES, SENSITIVITY1, SENSITIVITY2) takes one
%   measurement as SCOPEGRAB does and returns the NSAMPLES-by-2 matrix M (channel 1 in
%   column 1, channel 2 in column 2, in volts) and T, the UTC time of day in whole
%   milliseconds, 0 to 86399999, at which the samples had been read from the instrument.
%   T holds no date: it starts again from 0 at UTC midnight. Two stamps less than a
%   millisecond apart can be equal. T marks the end of the record, read once the record has
%   been transferred: the first sample was taken at about T - (NSAMPLES-1)/S(1)*1000 ms,
%   and the record began (its first sample period) at about T - NSAMPLES/S(1)*1000 ms; both
%   are late by the transfer's time, and early by up to 1 ms, as T is cut to whole ms.
%   M = SCOPESTAMP(...) returns the matrix alone and does not read the clock.
%   [M, T, S] = SCOPESTAMP(...) also returns S, the rate and the two ranges used, as
%   SCOPEGRAB does (see HELP SCOPEGRAB); build a time axis from S(1). Asked for more than
%   three outputs it says, before the instrument is opened (identifier qv5:tooManyOutputs),
%     ERROR : scopestamp gives at most 3 outputs
%
%   The arguments, their ranges, how long a call takes and the errors are those of
%   SCOPEGRAB (see HELP SCOPEGRAB), except that both channels get coupling 1 (SCOPEGRAB and
%   SCOPESERIES: coupling 0), passed to the driver as it is; what it selects on the
%   instrument is in the documentation of the QV5 driver. A refused coupling reads
%   (identifier qv5:driverCall)
%     ERROR : SetCoupling(1,1)
%     ERROR : SetCoupling(2,1)
%   Called with other than four arguments it prints the usage text (which names scopegrab)
%   and returns nothing; that text ends in a line break and then ")", on which what is
%   printed next runs on (")>>").
%
%   Example:
%     [m, t, s] = scopestamp(1e6, 500, 4, 4);
%     fprintf('%d samples at %g Hz read at %02d:%02d:%06.3f UTC\n', size(m, 1), s(1), ...
%            floor(t / 3600000), mod(floor(t / 60000), 60), mod(t / 1000, 60));
%     after_first = (0:size(m, 1) - 1)' / s(1);   % seconds of each sample after the first
%
%   More examples: stamp_loop (see HELP SCOPEGRAB for where the examples are); in Octave,
%   TEST SCOPESTAMP and DEMO SCOPESTAMP.
%
%   See also SCOPEGRAB, SCOPESERIES, SCOPEDRIVER.

% Tests and a demo for Octave's TEST and DEMO, on the simulated instrument.
%!shared simulated
%! % The tests of the simulated signal need the simulated instrument: with another driver
%! % (or one scopedriver cannot name) they say so once, and return at once.
%! try
%!   [driver, simulated] = scopedriver();
%!   why = [driver ' is not the simulated instrument'];
%! catch err
%!   simulated = false;
%!   why = err.message;
%! end
%! if ~simulated
%!   fprintf('skipped, the tests of the simulated signal: %s\n', strtrim(why));
%! end
%!test
%! if ~simulated, return; end
%! before = mod(floor(time() * 1000), 86400000);
%! [m, t, s] = scopestamp(1e6, 500, 4, 4);
%! after = mod(floor(time() * 1000), 86400000);
%! assert(size(m), [500 2]);
%! assert(size(t), [1 1]);
%! assert(t, round(t));
%! assert(s, [1e6 4 4]);
%! if after >= before                     % not across UTC midnight
%!   assert(t >= before && t <= after);
%! end
%!test
%! [m, t] = scopestamp(1e6, 500, 4, 4);
%! assert(t >= 0 && t <= 86399999);
%!error id=qv5:samples scopestamp(1e6, 70000, 4, 4)
%!error id=qv5:tooManyOutputs [a, b, c, d] = scopestamp(1e6, 500, 4, 4)
%!demo
%! [m, t, s] = scopestamp(1e6, 500, 4, 4);
%! first = t - (size(m, 1) - 1) / s(1) * 1000;   % the first sample's time, in ms
%! fprintf('%d samples; the last read at %02d:%02d:%06.3f UTC, the first taken %.3f ms before\n', ...
%!         size(m, 1), floor(t / 3600000), mod(floor(t / 60000), 60), mod(t / 1000, 60), t - first);
%! hidden = ~have_window_system;   % no display: no window, the plot goes to a PNG file
%! if hidden
%!   warned = warning('off', 'Octave:gnuplot-graphics');
%!   figure('visible', 'off');
%!   warning(warned);
%! end
%! plot(t - (size(m, 1) - 1:-1:0) / s(1) * 1000, m(:, 1));
%! xlabel('UTC ms of the day'); ylabel('V'); title('scopestamp: channel 1 against its time');
%! if hidden
%!   picture = [tempname '.png'];
%!   print('-dpngcairo', picture);
%!   close;
%!   fprintf('No display: the plot is in %s\n', picture);
%! end
