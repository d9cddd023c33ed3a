%SCOPEGRAB Capture both channels of the QV5 sampling instrument once.
%   M = SCOPEGRAB(SAMPLEFREQ, NSAMPLES, SENSITIVITY1, SENSITIVITY2) opens the QV5, takes one
%   measurement of NSAMPLES samples per channel and returns them as an NSAMPLES-by-2 matrix of
%   doubles, in volts: channel 1 in column 1, channel 2 in column 2.
%
%   SAMPLEFREQ    sample frequency in Hz, at most 100000000; fractions are cut off. The
%                 instrument refuses a rate it cannot make (the simulated one: below
%                 1 Hz) and may lower a rate to the nearest it has (the simulated one:
%                 100 MHz divided by a whole number). Exactly 100000000 uses the
%                 instrument's fastest measure mode.
%   NSAMPLES      samples per channel, 1 to 65535; fractions are cut off.
%   SENSITIVITY1  input range of channel 1, in volts full scale; the instrument picks the
%   SENSITIVITY2  smallest range that holds it (the simulated one: 0.2 to 80 V). Signals
%                 beyond the range are clipped.
%   Each argument must be a real double; only its first element is used.
%
%   Every call loads the driver qv5_m.dll, opens the instrument, measures, and closes the
%   instrument and releases the driver again, also after an error. Called with other than
%   four arguments it prints the usage text and returns nothing.
%
%   Errors, and what to do about them:
%     Failed to load library qv5_m.dll     Install the QV5 driver, or put the folder of
%                                          qv5_m.dll on the library search path (PATH on
%                                          Windows, LD_LIBRARY_PATH on Linux).
%     ERROR : Device QV5 not found!!       Connect the instrument; close any other program
%                                          that holds it.
%     ERROR : Sample frequency requested is not supported by the connected device!! [QV5]
%                                          Ask for at most 100000000 Hz.
%     ERROR : #samples must be between 1 and 65535
%                                          Ask for 1 to 65535 samples.
%     ERROR : samplefreq must be a real number (or #samples, sensitivity1, sensitivity2)
%                                          Pass a real, non-empty double, not text, a logical,
%                                          an integer or single type, a cell or a struct.
%     ERROR : qv5_m.dll has no entry point NAME
%                                          The qv5_m.dll found is not a QV5 driver, or too old.
%     ERROR : SetSensitivity(1, &CH!_Sens), ERROR : SetSensitivity(2, &CH2_Sens)
%                                          The instrument has no range that large (or the
%                                          value is not positive): choose a smaller one.
%     ERROR : SetSampleFrequency(&SampleFrequency)
%                                          The instrument refused the rate (0, for one).
%     ERROR : SetRecordLength(RecordLength), preceded by a line "ERRORCODE : 0x..h  N"
%                                          The instrument refused the record length; the
%                                          line gives the driver's code and the length.
%     ERROR : SetPostSamples(RecordLength), SetCoupling(1,0), SetCoupling(2,0),
%     SetMeasureMode(1), SetMeasureMode(3), SetAutoRanging(1,0), SetAutoRanging(2,0),
%     SetTriggerSource(5), StartMeasurement(), GetMeasurement(CH1_data, CH2_data)
%                                          The instrument refused that step: check its
%                                          connection and try again.
%
%   Example:
%     m = scopegrab(1e6, 500, 4, 4);       % 500 samples at 1 MHz, 4 V ranges
%     t = (0:size(m, 1) - 1)' / 1e6;       % time of each sample, in seconds
%     plot(t, m); legend('channel 1', 'channel 2'); xlabel('s'); ylabel('V');
%
%   See also SCOPESTAMP.
