% Awkward values and classes in every position of both commands, in GNU Octave: each call
% gives its clear error or a correct capture, never a crash or a hang, and the next call works.

%!function check_call (command, args, expected)
%!  [caught, out] = error_of (@() feval (command, args{:}), 1);
%!  if (isempty (expected))
%!    assert (caught, "");
%!    assert (size (out{1}), [500 2]);
%!  else
%!    assert (caught, [command ": " expected]);
%!  end
%!  assert (size (feval (command, 1e6, 10, 4, 4)), [10 2]);   # nothing was left held
%!endfunction

%!test
%! F = "ERROR : Sample frequency requested is not supported by the connected device!! [QV5]";
%! S = "ERROR : #samples must be between 1 and 65535";
%! Z = "ERROR : SetSampleFrequency(&SampleFrequency)";
%! E = {"ERROR : SetSensitivity(1, &CH!_Sens)", "ERROR : SetSensitivity(2, &CH2_Sens)"};
%! names = {"samplefreq", "#samples", "sensitivity1", "sensitivity2"};
%! good = {1e6, 500, 4, 4};
%! denormal = 2^-1074;
%! ## value, then the outcome at each position: "" a capture, "T" the position's type error
%! numbers = {
%!   NaN,     F, S, E{1}, E{2}
%!   Inf,     F, S, E{1}, E{2}
%!   -Inf,    F, S, E{1}, E{2}
%!   -0,      Z, S, E{1}, E{2}
%!   1e300,   F, S, E{1}, E{2}
%!   denormal, Z, S, "", ""
%!   2^63,    F, S, E{1}, E{2}
%!   2^64,    F, S, E{1}, E{2}
%!   realmax, F, S, E{1}, E{2}
%! };
%! others = {[], zeros(0, 3), "abc", {1}, struct("a", 1), true, int8(5), uint16(500), ...
%!           single(4), 1 + 2i, sparse(1), @sin};
%! for command = {"scopegrab", "scopestamp"}
%!   for row = 1:rows (numbers)
%!     for position = 1:4
%!       args = good;
%!       args{position} = numbers{row, 1};
%!       check_call (command{1}, args, numbers{row, position + 1});
%!     end
%!   end
%!   for k = 1:numel (others)
%!     for position = 1:4
%!       args = good;
%!       args{position} = others{k};
%!       check_call (command{1}, args, ["ERROR : " names{position} " must be a real double"]);
%!     end
%!   end
%! end
