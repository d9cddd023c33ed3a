%SCOPEDRIVER Which QV5 driver file answers, and whether it is the simulated one.
%   P = SCOPEDRIVER loads the driver qv5_m.dll as SCOPEGRAB, SCOPESTAMP and SCOPESERIES do,
%   from the same places in the same order, and returns P, the full path of the file that
%   was loaded, as a row of char. The instrument is not opened and the driver is released
%   again at once, so SCOPEDRIVER works without an instrument connected.
%   [P, SIMULATED] = SCOPEDRIVER also returns SIMULATED, true where that file is the
%   simulated instrument of this package or archive, false where it is any other, such as
%   the instrument maker's driver. Where one is found first, every capture is of the
%   simulated signal, however real it looks: call SCOPEDRIVER when in doubt.
%
%   In Octave P is UTF-8 and SIMULATED a logical. In MATLAB R11 P is in the system's code
%   page and SIMULATED the double 1 or 0, R11 having no logical scalar to return; a host that
%   cannot make a text at all gives P as a row of its character codes (CHAR(P) reads it). In
%   64-bit MATLAB and Octave on Windows the call goes through qv5_bridge.exe, which loads the
%   driver as it does for a capture: P is the file the bridge loaded, in UTF-8, and SIMULATED
%   a logical; the call may also end with the bridge's own errors (HELP SCOPEGRAB lists them).
%
%   Called with any input it prints its usage text and returns nothing, loading no driver.
%
%   Errors, each with the identifier it carries in Octave and in a MATLAB that has
%   identifiers (R11 has none):
%     ERROR : scopedriver gives at most 2 outputs
%       (qv5:tooManyOutputs) Ask for P, or P and SIMULATED.
%     Failed to load library qv5_m.dll: REASON
%       (qv5:driverNotLoaded) No qv5_m.dll could be loaded; REASON is the system's: on
%       Windows not found (error 126), found but a library it needs missing (error 126),
%       of the other bitness (error 193), or another with its number; on Linux the
%       loader's own text, which names the file it missed. Install the QV5 driver, or put
%       the folder of qv5_m.dll on the library search path (PATH on Windows,
%       LD_LIBRARY_PATH on Linux).
%     ERROR : the system does not say where qv5_m.dll was loaded from
%       (qv5:driverNotLoaded) The driver loaded, but the system gave no path for it.
%
%   Example:
%     [p, simulated] = scopedriver;
%     if simulated
%       fprintf('qv5_m.dll is the simulated instrument: %s\n', p);
%     else
%       fprintf('qv5_m.dll is %s\n', p);
%     end
%
%   See also SCOPEGRAB, SCOPESTAMP, SCOPESERIES.

% Tests for Octave's TEST.
%!test
%! [p, simulated] = scopedriver ();
%! assert (ischar (p) && rows (p) == 1);
%! assert (islogical (simulated) && isscalar (simulated));
%! [folder, name, ext] = fileparts (p);
%! assert ([name ext], 'qv5_m.dll');
%! assert (exist (p, 'file') == 2);
%!test
%! assert (scopedriver (), scopedriver ());   % the same file each call: nothing kept loaded
%!error id=qv5:tooManyOutputs [a, b, c] = scopedriver ()
