%SCOPEGRAB Capture both channels of the QV5 sampling instrument once.
%   M = SCOPEGRAB(SAMPLEFREQ, NSAMPLES, SENSITIVITY1, SENSITIVITY2) opens the QV5, takes one
%   measurement of NSAMPLES samples per channel and returns them as an NSAMPLES-by-2 matrix of
%   doubles, in volts: channel 1 in column 1, channel 2 in column 2.
%   [M, S] = SCOPEGRAB(...) also returns S, a 1-by-3 row of what the driver made of the
%   request: S(1) the sample frequency in Hz the samples were taken at, which the instrument
%   may have lowered (the simulated one takes 30000000 as 25000000), and S(2) and S(3) the
%   input ranges of channel 1 and 2 in volts full scale as the driver left them (the
%   simulated one takes 3 as 4). A driver that does not write the ranges back leaves the
%   requested values in S(2) and S(3). Build a time axis from S(1), not from SAMPLEFREQ.
%
%   SAMPLEFREQ    sample frequency in Hz, at most 100000000; fractions are cut off. The
%                 instrument refuses a rate it cannot make (the simulated one: below
%                 1 Hz) and may lower a rate to the nearest it has (the simulated one:
%                 the whole numbers of Hz that divide 100 MHz, such as 25000000,
%                 1000000 or 800). Exactly 100000000 uses the instrument's fastest
%                 measure mode.
%   NSAMPLES      samples per channel, 1 to 65535; fractions are cut off.
%   SENSITIVITY1  input range of channel 1, in volts full scale; the instrument picks the
%   SENSITIVITY2  smallest range that holds it (the simulated one: 0.2 to 80 V). Signals
%                 beyond the range are clipped.
%   Each argument is one number, a real double: of a vector or matrix only the first
%   element is used. Text and other classes are refused (qv5:notRealDouble): read a number
%   given as text with STR2DOUBLE (DOUBLE would give its character codes); DOUBLE(X) makes
%   a double of another class.
%
%   Every call loads the driver qv5_m.dll, opens the instrument, measures, and closes the
%   instrument and releases the driver again, also after an error. On Windows that is the
%   instrument maker's driver, found where Windows looks for libraries (INSTALL.txt says
%   where), or the simulated one of the archive's simulator folder if put there
%   (SCOPEDRIVER says which one answers). On Linux
%   (the Octave package) it is always the simulated instrument installed beside the module,
%   unless LD_LIBRARY_PATH names a folder with another qv5_m.dll: there is no driver for the
%   real instrument on Linux. Both channels get
%   coupling 0 (SCOPESTAMP: coupling 1), passed to the driver as it is; what it selects on
%   the instrument is in the documentation of the QV5 driver. Called with other than four
%   arguments it prints the usage text and returns nothing.
%
%   To rehearse a fault, the simulated instrument reads these settings from the environment
%   at each call (in Octave SETENV('QV5_SIM_ABSENT', '1'), and UNSETENV('QV5_SIM_ABSENT') to
%   end it; on Windows INSTALL.txt says how):
%     QV5_SIM_ABSENT=1                     no instrument: "ERROR : Device QV5 not found!!"
%     QV5_SIM_FAIL=Name[@N][:code][,...]   the driver step Name (SetSampleFrequency, say)
%                                          refuses, with that result code, with @N only
%                                          at its Nth call; the call ends with its error
%     QV5_SIM_OPEN_MS=N                    opening the instrument takes N ms
%     QV5_SIM_CRASH=Name                   the driver crashes in Name (InitInstrument, say),
%                                          and the host with it; through the 64-bit bridge
%                                          "ERROR : qv5_bridge.exe ended during the call"
%
%   A call takes about NSAMPLES/S(1) seconds, at the rate the instrument took, plus the
%   opening of the instrument: SCOPEGRAB(1, 65535, 4, 4) takes 18 hours, on the simulated
%   instrument too. One of more than 10 s warns once the instrument is set up, with the
%   identifier qv5:longCall (WARNING('off', 'qv5:longCall') turns it off), shown at once
%   in MATLAB too (R11 has no warning to give); a single record tells nothing more until it
%   ends. Ctrl-C before the record, also while the instrument opens (a real one can take
%   seconds), ends the call with no output, the instrument closed (a variable it was to fill
%   keeps what it held): in Octave as Octave's own interrupt (it prints ERROR : interrupted
%   after record 0 of 1 and stops the script, TRY/CATCH or not), elsewhere with that error
%   (identifier qv5:interrupted), which CATCH catches; to pass it on in a CATCH:
%     if length(strrep(lasterr, 'ERROR : interrupted', '')) < length(lasterr), error(lasterr), end
%   The record itself cannot be cut short where the host runs the driver (Octave, MATLAB
%   R11): in Octave on Linux, end the process (kill -KILL). A 64-bit host returns at once
%   and the bridge finishes the record; CLEAR MEX or a second Ctrl-C ends it. The README's
%   "Long calls" says all of it.
%
%   Octave copies the result when the call returns, so it needs about twice the result's
%   memory, and can fail after the capture with "out of memory or dimension too large for
%   Octave's index type".
%
%   Errors, and what to do about them, each with the identifier it carries in Octave and
%   in a MATLAB that has identifiers (R11 has none), for a script to test (ERR.IDENTIFIER
%   after CATCH ERR); with those of HELP SCOPESTAMP and HELP SCOPESERIES, every error:
%     ERROR : scopegrab gives at most 2 outputs
%       (qv5:tooManyOutputs) Ask for M, or M and S. Said before the instrument is opened.
%     Failed to load library qv5_m.dll
%       (qv5:driverNotLoaded) Install the QV5 driver, or put the folder of qv5_m.dll on the
%       library search path (PATH on Windows, LD_LIBRARY_PATH on Linux). 32-bit MATLAB
%       needs a 32-bit driver.
%     ERROR : Device QV5 not found!!
%       (qv5:deviceNotFound) Connect the instrument; close any other program that holds it.
%     ERROR : Sample frequency requested is not supported by the connected device!! [QV5]
%       (qv5:frequency) Ask for at most 100000000 Hz.
%     ERROR : #samples must be between 1 and 65535
%       (qv5:samples) Ask for 1 to 65535 samples.
%     ERROR : samplefreq must be a real double
%       (qv5:notRealDouble; likewise #samples, sensitivity1, sensitivity2) Pass a real,
%       non-empty double, not text (STR2DOUBLE reads one), a logical, an integer or single
%       type, a cell or a struct.
%     ERROR : qv5_m.dll has no entry point NAME
%       (qv5:driverIncomplete) The qv5_m.dll found is not a QV5 driver, or too old.
%     ERROR : SetSensitivity(1, &CH!_Sens)
%     ERROR : SetSensitivity(2, &CH2_Sens)
%       (qv5:driverCall) The instrument has no range that large (or the value is not
%       positive): choose a smaller one.
%     ERROR : SetSampleFrequency(&SampleFrequency)
%       (qv5:driverCall) The instrument refused the rate (0, for one).
%     ERROR : SetRecordLength(RecordLength)
%       (qv5:driverCall) The instrument refused the record length; a line
%       "ERRORCODE : 0x..h  N" before it gives the driver's code and the length.
%     ERROR : SetPostSamples(RecordLength)
%     ERROR : SetCoupling(1,0)
%     ERROR : SetCoupling(2,0)
%     ERROR : SetMeasureMode(1)
%     ERROR : SetMeasureMode(3)
%     ERROR : SetAutoRanging(1,0)
%     ERROR : SetAutoRanging(2,0)
%     ERROR : SetTriggerSource(5)
%     ERROR : StartMeasurement()
%     ERROR : GetMeasurement(CH1_data, CH2_data)
%       (qv5:driverCall) The instrument refused that step: check its connection and try
%       again.
%     ERROR : interrupted after record k of N
%       (qv5:interrupted) Ctrl-C ended the call (above); the next call captures as usual.
%   Through the 64-bit bridge (64-bit MATLAB and Octave on Windows), also:
%     ERROR : qv5_bridge.exe could not be started
%       (qv5:bridgeNotStarted) It is missing beside the module, or cannot run.
%     ERROR : qv5_bridge.exe ended during the call
%       (qv5:bridgeEnded) It died, as when the driver crashes; the next call starts a new
%       one.
%     ERROR : qv5_bridge.exe gave a broken answer
%       (qv5:bridgeBroken) Its answer was garbled; try again.
%     ERROR : QV5 is in use by another host
%       (qv5:inUse) Another host's call has the instrument: try again once it is done.
%     ERROR : qv5_bridge.exe and this module are of different versions: rebuild the modules from the archive's source folder
%       (qv5:bridgeVersion) The modules were built from other sources than the bridge's:
%       run build_bridge_modules again in the win64\source folder of the same archive.
%     ERROR : qv5_bridge.exe does not know this command
%       (qv5:bridgeUnknownCommand) The module was built for a command that the
%       qv5_bridge.exe beside it does not have: build the modules from its win64\source.
%     ERROR : interrupted while qv5_bridge.exe ended the call before
%       (qv5:interrupted) Ctrl-C ended the wait for the bridge to finish the call that an
%       earlier Ctrl-C left.
%     Out of memory
%       (qv5:outOfMemory) The result did not fit in the host's memory; nothing is held.
%
%   Example:
%     [m, s] = scopegrab(1.2e6, 500, 3, 3);  % asks for 1.2 MHz and 3 V ranges
%     t = (0:size(m, 1) - 1)' / s(1);        % seconds, at the rate the instrument used
%     plot(t, m); ylim([-s(2), s(2)]);       % the whole range of channel 1
%     legend('channel 1', 'channel 2'); xlabel('s'); ylabel('V');
%     fprintf('sampled at %g Hz, ranges %g V and %g V\n', s(1), s(2), s(3));
%
%   On the simulated instrument that is 500 samples at 1 MHz in the 4 V ranges: 0.5 ms, five
%   periods of its 10 kHz sine on channel 1 and two of its 4 kHz square wave on channel 2.
%
%   More examples: capture_demo, plot_capture, stamp_loop, series_average and log_series:
%   with the Octave package on Linux by name after PKG LOAD QV5; from the Windows archive,
%   in MATLAB or Octave, in its examples folder. In Octave, TEST SCOPEGRAB runs its tests (on the
%   simulated instrument) and DEMO SCOPEGRAB plots a capture.
%
%   See also SCOPESTAMP, SCOPESERIES, SCOPEDRIVER.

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
%! [m, s] = scopegrab(1e6, 500, 4, 4);
%! assert(size(m), [500 2]);
%! assert(s, [1e6 4 4]);
%! assert(max(m(:, 1)), 1.5, 0.01);      % the 1.5 V sine of channel 1
%! assert(unique(m(:, 2))', [-1 1]);      % the 1 V square wave of channel 2
%!test
%! if ~simulated, return; end
%! [m, s] = scopegrab(3e7, 100, 3, 0.3);  % a rate and ranges the instrument does not have
%! assert(s, [25e6 4 0.4]);
%!test
%! if ~simulated, return; end
%! [m, s] = scopegrab([2e6 5], [300 7], [4 99], [4 99]);  % only the first elements count
%! assert(size(m), [300 2]);
%! assert(s, [2e6 4 4]);
%!test
%! m = scopegrab(1e6, 10.9, 4, 4);        % fractions are cut off
%! assert(size(m), [10 2]);
%!error id=qv5:samples scopegrab(1e6, 70000, 4, 4)
%!error <#samples must be between 1 and 65535> scopegrab(1e6, 70000, 4, 4)
%!error id=qv5:frequency scopegrab(2e8, 500, 4, 4)
%!error id=qv5:notRealDouble scopegrab('1e6', 500, 4, 4)
%!error id=qv5:driverCall scopegrab(1e6, 500, 1000, 4)
%!error id=qv5:tooManyOutputs [a, b, c] = scopegrab(1e6, 500, 4, 4)
%!demo
%! [m, s] = scopegrab(1e6, 500, 4, 4);
%! t = (0:size(m, 1) - 1)' / s(1);
%! hidden = ~have_window_system;   % no display: no window, the plot goes to a PNG file
%! if hidden
%!   warned = warning('off', 'Octave:gnuplot-graphics');
%!   figure('visible', 'off');
%!   warning(warned);
%! end
%! plot(t * 1000, m);
%! xlabel('ms'); ylabel('V'); legend('channel 1', 'channel 2');
%! title(sprintf('scopegrab: %d samples at %g Hz', size(m, 1), s(1)));
%! if hidden
%!   picture = [tempname '.png'];
%!   print('-dpngcairo', picture);
%!   close;
%!   fprintf('No display: the plot is in %s\n', picture);
%! end
