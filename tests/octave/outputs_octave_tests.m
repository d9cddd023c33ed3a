% The outputs of every command of the build in GNU Octave: each number of them, the last being
% the rate and the ranges the driver used, and one more than the command gives.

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
%! table = build_commands ();   # each command of the build, its inputs after the four, its outputs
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
%! table = build_commands ();   # each command of the build, its inputs after the four, its outputs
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
%! table = build_commands ();   # each command of the build, its inputs after the four, its outputs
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

## The two test signals as a 12-bit converter gives them at time K / RATE, K counted from the
## opening: a 10 kHz sine of 1.5 V and a 4 kHz square wave of 1 V, high first, each in RANGE
## volts full scale. The phase is taken in whole numbers, so the model is exact at any rate.
## Also returns where a sample lies so near a rounding step of the converter that its last
## bit is left to rounding.
%!function [model, tie] = known_signals (k, rate, range)
%!  sine = 1.5 * sin (2 * pi * mod (k * 1e4, rate) / rate) / range * 2048;
%!  square = (2 * (2 * mod (k * 4e3, rate) < rate) - 1) / range * 2048;
%!  model = max (-2048, min (2047, round ([sine, square]))) * range / 2048;
%!  tie = [abs(abs(sine - fix(sine)) - 0.5) < 1e-9, false(size (square))];
%!endfunction

## The rate in s(1) is the rate sampled at, a whole number of Hz: a model of the signals on a
## time axis built from it holds for every sample, at requests the instrument cannot make
## too. The second of two records is read on from the first.
%!test
%! rates = [   # request, the rate the instrument makes of it
%!   3, 2; 7, 5; 999, 800; 123456, 1e5; 7e6, 6.25e6; 3e7, 25e6; 1e8, 1e8; 99999999, 5e7; 1e6, 1e6];
%! k = (0:65534)';
%! for r = 1:rows (rates)
%!   [m, s] = scopegrab (rates(r, 1), 65535, 4, 4);
%!   assert (s, [rates(r, 2), 4, 4]);
%!   [model, tie] = known_signals (k, s(1), 4);
%!   missed = nnz (m ~= model & ~tie);
%!   assert (missed == 0, "%d Hz: %d samples off the model", rates(r, 1), missed);
%! end
%! [m, stamps, s] = scopeseries (123456, 5000, 4, 4, 2);
%! [model, tie] = known_signals ((0:9999)', s(1), 4);
%! assert (nnz ([m(:, 1:2); m(:, 3:4)] ~= model & ~tie), 0);
%! [m, stamp, s] = scopestamp (7e6, 5000, 0.8, 2);
%! [model, tie] = known_signals ((0:4999)', s(1), 0.8);
%! assert (nnz (m(:, 1) ~= model(:, 1) & ~tie(:, 1)), 0);
