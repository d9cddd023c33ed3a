%SCOPESERIES Capture many records of both QV5 channels from one opening.
%
%   [M, T] = SCOPESERIES(SAMPLEFREQ, NSAMPLES, SENSITIVITY1, SENSITIVITY2, COUNT) opens the
%   QV5 once, configures it as SCOPEGRAB does, takes COUNT measurements of NSAMPLES samples per
%   channel one after the other, and closes it again. M is an NSAMPLES-by-(2*COUNT) matrix of
%   doubles, in volts: record k has channel 1 in column 2k-1 and channel 2 in column 2k, so
%   that RESHAPE(M, NSAMPLES, 2, COUNT) gives the records as pages. T is a 1-by-COUNT row:
%   element k is the UTC time of day in whole milliseconds, 0 to 86399999, at which record k
%   had been read from the instrument; records read within the same millisecond share it.
%   A stamp marks the end of its record, read once the record has been transferred: the
%   first sample of record k was taken at about T(k) - (NSAMPLES-1)/S(1)*1000 ms, and the
%   record began (its first sample period) at about T(k) - NSAMPLES/S(1)*1000 ms; both are
%   late by the transfer's time, and early by up to 1 ms, as T is cut to whole ms.
%   M = SCOPESERIES(...) returns the records alone and does not read the clock.
%   [M, T, S] = SCOPESERIES(...) also returns S, the rate and the two ranges used for every
%   record, as SCOPEGRAB does (see HELP SCOPEGRAB); build a time axis from S(1).
%
%   SAMPLEFREQ, NSAMPLES, SENSITIVITY1 and SENSITIVITY2 are those of SCOPEGRAB (see HELP
%   SCOPEGRAB), and so are their errors and the coupling: 0 on both channels (SCOPESTAMP:
%   1), passed to the driver as it is; what it selects on the instrument is in the
%   documentation of the QV5 driver.
%   COUNT         the number of records, 1 or more; fractions are cut off. NSAMPLES times
%                 COUNT may be at most 16777216 (2^24 samples per channel, 256 MiB).
%
%   Opening the instrument once saves what opening it for every record would cost, which on
%   a real USB instrument can be far more than the record itself. Called with other than
%   five arguments it prints the usage text and returns nothing.
%
%   A call takes about COUNT*NSAMPLES/SAMPLEFREQ seconds plus the opening of the
%   instrument; one of more than 10 s warns first, with the identifier qv5:longCall
%   (WARNING('off', 'qv5:longCall') turns it off). Ctrl-C stops it after the record in
%   progress (in a 64-bit host at once): the instrument is closed, the driver released, and
%   the call ends with no output and the error ERROR : interrupted after record k of COUNT
%   (identifier qv5:interrupted; Octave asked for no output reports the interrupt itself).
%   Octave copies the result when the call returns, so it needs about twice the result's
%   memory (512 MiB for 2^24 samples per channel), and can fail after every record was taken
%   with "out of memory or dimension too large for Octave's index type".
%
%   Errors besides those of SCOPEGRAB:
%     ERROR : scopeseries gives at most 3 outputs
%       (qv5:tooManyOutputs) Ask for M, M and T, or M, T and S. Said before the
%       instrument is opened.
%     ERROR : count must be a real double
%       (qv5:notRealDouble) Pass a real, non-empty double.
%     ERROR : count must be at least 1
%       (qv5:count) Ask for one record or more.
%     ERROR : #samples * count must be at most 16777216
%       (qv5:seriesTooLong) Ask for fewer or shorter records.
%   A failure at record k (ERROR : StartMeasurement() or GetMeasurement(CH1_data, CH2_data))
%   ends the call with no output; the instrument is closed and the driver released.
%
%   Example:
%     [m, t, s] = scopeseries(1e6, 500, 4, 4, 10);  % ten records of 500 samples
%     records = reshape(m, 500, 2, 10);             % samples x channel x record
%     average = mean(records(:, 1, :), 3);          % channel 1, averaged over the records
%     in_record = (0:499)' / s(1);                  % seconds from a record's first sample
%     fprintf('10 records at %g Hz within %d ms\n', s(1), t(end) - t(1));
%
%   More examples: series_average (see HELP SCOPEGRAB for where the examples are); in
%   Octave, TEST SCOPESERIES and DEMO SCOPESERIES.
%
%   See also SCOPEGRAB, SCOPESTAMP, SCOPEDRIVER.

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
%! [m, t, s] = scopeseries(1e6, 130, 4, 4, 3);
%! assert(size(m), [130 6]);
%! assert(size(t), [1 3]);
%! assert(all(diff(t) >= 0) | t(end) < t(1));  % in order, unless across UTC midnight
%! assert(s, [1e6 4 4]);
%! assert(~isequal(m(:, 3), m(:, 1)));     % the signal runs on from record to record
%!test
%! m = scopeseries(1e6, 10, 4, 4, 1);
%! assert(size(m), [10 2]);
%!error id=qv5:count scopeseries(1e6, 500, 4, 4, 0)
%!error id=qv5:seriesTooLong scopeseries(1e6, 65535, 4, 4, 257)
%!error id=qv5:notRealDouble scopeseries(1e6, 500, 4, 4, '3')
%!demo
%! [m, t, s] = scopeseries(1e6, 500, 4, 4, 10);
%! records = reshape(m, 500, 2, 10);
%! plot((0:499) / s(1) * 1000, squeeze(records(:, 1, :)), 'color', [0.7 0.7 0.7], ...
%!      (0:499) / s(1) * 1000, mean(records(:, 1, :), 3), 'k');
%! xlabel('ms from the first sample'); ylabel('V');
%! title(sprintf('scopeseries: 10 records of channel 1 within %d ms, and their average', t(end) - t(1)));
