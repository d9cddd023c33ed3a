% scopegrab in GNU Octave, the real host, on the simulated instrument.

%!test
%! m = scopegrab (1e6, 500, 4, 4);
%! assert (size (m), [500 2]);
%! assert (class (m), "double");
%! assert (m(1, 1), 0);
%! assert (m(26, 1), 1.5);   # the sine's crest, a quarter period in
%! assert (m(76, 1), -1.5);
%! assert (m(1:125, 2), ones (125, 1));
%! assert (m(126:250, 2), -ones (125, 1));
%! assert (m(1:100, 1), m(101:200, 1));

%!test
%! fails_with ("QV5_SIM_FAIL", "", @() scopegrab (2e8, 500, 4, 4), ...
%!   "scopegrab: ERROR : Sample frequency requested is not supported by the connected device!! [QV5]");

%!error <#samples must be between 1 and 65535> scopegrab (1e6, 0, 4, 4)
%!error <sensitivity1 must be a real double> scopegrab (1e6, 500, "4", 4)

%!test
%! printed = evalc ("scopegrab (1e6, 500, 4)");
%! assert (printed, ["Four input arguments required for measurements : \n" ...
%!                   " >>scopegrab(samplefreq,#samples,sensitivity1,sensitivity2)\n"]);

## A failed call leaves nothing held, so the next one captures.
%!test
%! fails_with ("QV5_SIM_FAIL", "StartMeasurement", @() scopegrab (1e6, 500, 4, 4), ...
%!             "scopegrab: ERROR : StartMeasurement()");
%! assert (size (scopegrab (1e6, 20, 4, 4)), [20 2]);

%!test
%! fails_with ("QV5_SIM_ABSENT", "1", @() scopegrab (1e6, 500, 4), ...
%!             "scopegrab: ERROR : Device QV5 not found!!");
%! assert (size (scopegrab (1e6, 5, 4, 4)), [5 2]);

## Each error carries its identifier in Octave, from the instrument's steps too; the text
## stays as it was.
%!test
%! cases = {
%!   "QV5_SIM_ABSENT", "1",                  "qv5:deviceNotFound", "ERROR : Device QV5 not found!!"
%!   "QV5_SIM_FAIL",   "SetRecordLength:26", "qv5:driverCall",     "ERROR : SetRecordLength(RecordLength)"
%!   "QV5_SIM_FAIL",   "GetMeasurement",     "qv5:driverCall",     "ERROR : GetMeasurement(CH1_data, CH2_data)"
%! };
%! for k = 1:rows (cases)
%!   setenv (cases{k, 1}, cases{k, 2});
%!   unwind_protect
%!     try
%!       evalc ("scopegrab (1e6, 500, 4, 4)");   # the refused record length prints its code
%!       err = struct ("identifier", "", "message", "");
%!     catch err
%!     end
%!   unwind_protect_cleanup
%!     unsetenv (cases{k, 1});
%!   end_unwind_protect
%!   assert ({err.identifier, err.message}, {cases{k, 3}, ["scopegrab: " cases{k, 4}]});
%! end

## The second output is the rate and the ranges used; a third is refused.
%!test
%! [m, s] = scopegrab (3e7, 500, 4, 0.8);
%! assert (size (m), [500 2]);
%! assert (s, [25e6, 4, 0.8]);

%!error <scopegrab: ERROR : scopegrab gives at most 2 outputs> [m, s, t] = scopegrab (1e6, 500, 4, 4)

## A driver that leaves the floating-point control changed leaves Octave's as it was.
%!test
%! setenv ("QV5_SIM_FPU", "1");
%! unwind_protect
%!   m = scopegrab (1e6, 500, 4, 4);
%!   [m, t] = scopestamp (1e6, 500, 4, 4);
%! unwind_protect_cleanup
%!   unsetenv ("QV5_SIM_FPU");
%! end_unwind_protect
%! assert (1 / 0, Inf);
%! assert (isnan (0 / 0));
%! assert (num2hex (2 / 3), "3fe5555555555555");   # rounded to nearest, not toward zero
