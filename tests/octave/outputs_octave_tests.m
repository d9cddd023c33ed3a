% The outputs of every command in GNU Octave: each number of them, the last being the rate and
% the ranges the driver used, and one more than the command gives.

## Each command, its inputs after the four, and the most outputs it gives.
%!function table = commands ()
%!  table = {"scopegrab", {}, 2; "scopestamp", {}, 3; "scopeseries", {3}, 3};
%!endfunction

## Calls COMMAND with NOUT outputs, the simulator's SETTING set to VALUE for the call (none
## when VALUE is empty).
%!function out = call_with (setting, value, nout, command, inputs)
%!  if (! isempty (value))
%!    setenv (setting, value);
%!  end
%!  unwind_protect
%!    [out{1:nout}] = feval (command, inputs{:});
%!  unwind_protect_cleanup
%!    unsetenv (setting);
%!  end_unwind_protect
%!endfunction

## From none to the most: the samples first, then the stamps, and last the rate and ranges.
%!test
%! table = commands ();
%! for k = 1:rows (table)
%!   [command, count, most] = table{k, :};
%!   inputs = [{1e6, 500, 4, 4}, count];
%!   records = max ([count{:}, 1]);
%!   feval (command, inputs{:});
%!   assert (size (ans), [500, 2 * records]);
%!   for nout = 1:most
%!     out = cell (1, nout);
%!     [out{:}] = feval (command, inputs{:});
%!     assert (size (out{1}), [500, 2 * records]);
%!     assert (out{1}(26, 1), 1.5);
%!     if (nout >= 2 && most == 3)
%!       assert (size (out{2}), [1, records]);
%!       assert (out{2}, round (out{2}));
%!     end
%!     if (nout == most)
%!       assert (out{nout}, [1e6, 4, 4]);
%!     end
%!   end
%! end

## One more output than a command gives is refused before the driver is loaded: without an
## instrument, and with the wrong number of inputs, the same text.
%!test
%! table = commands ();
%! for k = 1:rows (table)
%!   [command, count, most] = table{k, :};
%!   expected = sprintf ("%s: ERROR : %s gives at most %d outputs", command, command, most);
%!   for inputs = {[{1e6, 500, 4, 4}, count], {1e6, 500, 4}}
%!     for absent = {"", "1"}
%!       too_many = @() call_with ("QV5_SIM_ABSENT", absent{1}, most + 1, command, inputs{1});
%!       assert (error_of (too_many), expected);
%!       assert (isempty (strfind (fileread ("/proc/self/maps"), "qv5_m.dll")));
%!     end
%!   end
%!   out = cell (1, most);
%!   [out{:}] = feval (command, 1e6, 20, 4, 4, count{:});
%!   assert (size (out{1}, 1), 20);
%! end

## What the driver made of the request, for each command: a rate it cannot make, a rate
## written back above the limit and one at it, ranges between two, and a driver that keeps
## the requested range.
%!test
%! table = commands ();
%! cases = {
%!   "QV5_SIM_FREQUENCY", "", {3e7, 500, 4, 4}, [25e6, 4, 4]
%!   "QV5_SIM_FREQUENCY", "100000001", {1e8, 100, 4, 4}, [100000001, 4, 4]
%!   "QV5_SIM_FREQUENCY", "100000000", {1e6, 100, 4, 4}, [1e8, 4, 4]
%!   "QV5_SIM_KEEP_SENSITIVITY", "", {1e6, 500, 3, 0.3}, [1e6, 4, 0.4]
%!   "QV5_SIM_KEEP_SENSITIVITY", "1", {1e6, 500, 3, 0.3}, [1e6, 3, 0.3]
%! };
%! for k = 1:rows (table)
%!   [command, count, most] = table{k, :};
%!   for c = 1:rows (cases)
%!     [setting, value, inputs, expected] = cases{c, :};
%!     out = call_with (setting, value, most, command, [inputs, count]);
%!     assert (isequal (out{most}, expected), "%s, case %d: %s", command, c, mat2str (out{most}));
%!   end
%! end

## The rate a signal of Y, sampled at times T, repeats at: from its first and last rising
## crossing of zero, each placed between its two samples.
%!function f = frequency (y, t)
%!  i = find (y(1:end-1) <= 0 & y(2:end) > 0);
%!  at = t(i) - y(i) .* (t(i+1) - t(i)) ./ (y(i+1) - y(i));
%!  f = (numel (at) - 1) / (at(end) - at(1));
%!endfunction

## A time axis from s(1) gives the signals' 10 kHz and 4 kHz at every rate from 100 kHz up,
## the requests the instrument cannot make included: an axis from those is off, by 20% at 3e7.
%!test
%! rates = [   # request, the rate the instrument makes of it
%!   1e8, 1e8; 5e7, 5e7; 3e7, 25e6; 1e7, 1e7; 7e6, 6666666; 1e6, 1e6; 333333, 332225
%!   123456, 123304; 100001, 1e5; 1e5, 1e5];
%! for k = 1:rows (rates)
%!   [m, s] = scopegrab (rates(k, 1), 65535, 4, 4);
%!   assert (s, [rates(k, 2), 4, 4]);
%!   t = (0:rows (m) - 1)' / s(1);
%!   assert ([frequency(m(:, 1), t), frequency(m(:, 2), t)], [10e3, 4e3], 1);
%! end
%! ## The second of two records, read on from the first.
%! [m, stamps, s] = scopeseries (3e7, 5000, 4, 4, 2);
%! t = (0:rows (m) - 1)' / s(1);
%! assert (frequency (m(:, 3), t), 10e3, 1);
%! [m, stamp, s] = scopestamp (3e7, 5000, 4, 4);
%! assert (frequency (m(:, 1), (0:rows (m) - 1)' / s(1)), 10e3, 1);
