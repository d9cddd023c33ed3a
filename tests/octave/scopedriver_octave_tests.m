% scopedriver in GNU Octave, run once for each driver the environment puts on the library
% search path: QV5_EXPECT_DRIVER is the file that must answer, QV5_EXPECT_SIMULATED 1 or 0,
% or QV5_EXPECT_DRIVER empty where none can be loaded.

## The driver's full path as a char row in UTF-8, whatever its folder's name, and a logical.
%!test
%! expected = getenv ("QV5_EXPECT_DRIVER");
%! if (isempty (expected))
%!   return;
%! end
%! [p, simulated] = scopedriver ();
%! assert (ischar (p) && rows (p) == 1);
%! assert (p, canonicalize_file_name (expected));
%! assert (double (p), double (canonicalize_file_name (expected)));   # the same bytes
%! assert (islogical (simulated) && isscalar (simulated));
%! assert (simulated, str2double (getenv ("QV5_EXPECT_SIMULATED")) == 1);
%! assert (isempty (strfind (fileread ("/proc/self/maps"), "qv5_m.dll")));   # released

## Without a driver: the loader's reason, with the identifier of the captures' failure.
%!test
%! if (! isempty (getenv ("QV5_EXPECT_DRIVER")))
%!   return;
%! end
%! failure = error_of (@() scopedriver ());
%! assert (strncmp (failure, "scopedriver: Failed to load library qv5_m.dll: ", 47), failure);
%! try
%!   scopedriver ();
%! catch err
%!   assert (err.identifier, "qv5:driverNotLoaded");
%! end

## An input is refused with the usage text, and no driver is touched.
%!test
%! printed = evalc ("scopedriver (1)");
%! assert (printed, "No input arguments taken : \n >>[path,simulated]=scopedriver\n");
%!error id=qv5:tooManyOutputs [a, b, c] = scopedriver ()
