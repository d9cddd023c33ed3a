% scopestamp in GNU Octave, the real host, on the simulated instrument.

%!test
%! before = utc_ms ();
%! [m, t] = scopestamp (1e6, 500, 4, 4);
%! after = utc_ms ();
%! assert (size (m), [500 2]);
%! assert (size (t), [1 1]);
%! assert (t, round (t));
%! if (before <= after)
%!   assert (t >= before && t <= after);
%! else   # across UTC midnight
%!   assert (t >= before || t <= after);
%! end

%!test
%! m = scopestamp (1e6, 500, 4, 4);
%! assert (size (m), [500 2]);
%! assert (m(26, 1), 1.5);

%!test
%! printed = evalc ("scopestamp (1e6, 500)");
%! assert (printed, ["Four input arguments required for measurements : \n" ...
%!                   " >>scopegrab(samplefreq,#samples,sensitivity1,sensitivity2\n)"]);

%!test
%! fails_with ("QV5_SIM_FAIL", "SetCoupling@2", @() scopestamp (1e6, 500, 4, 4), ...
%!             "scopestamp: ERROR : SetCoupling(2,1)");
%! [m, t] = scopestamp (1e6, 10, 4, 4);
%! assert (size (m), [10 2]);
