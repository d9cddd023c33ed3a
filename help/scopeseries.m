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
%   SCOPESERIES(SAMPLEFREQ, NSAMPLES, SENSITIVITY1, SENSITIVITY2, COUNT, FILENAME) also
%   writes each record, with its stamp, to the MAT-file FILENAME (text; a relative name is
%   in the current folder) as soon as it is taken. The file holds M, T and S as the outputs
%   would hold them for the records taken so far, REQUEST (the five numbers as given) and
%   BEGAN (the UTC date and time the call began, 'yyyy-mm-dd HH:MM:SS.FFF'); LOAD(FILENAME)
%   reads it in MATLAB and Octave. It is whole at every moment: after the call, after
%   Ctrl-C, an error at record k, a full disk, or the host killed, it holds every record
%   taken before, and is flushed to the disk at least every 2 s. It gets its name once the
%   instrument is open and set up, just before the first record, so that a call that ends
%   before leaves none. An existing file is never replaced: the call refuses it before the
%   instrument is opened.
%   With FILENAME and no outputs the call holds one record in memory, and a series may go
%   past the in-memory limit up to what one variable of a MAT-file holds for Octave's LOAD
%   (M under 2 GiB): (2*NSAMPLES+1)*COUNT at most 268435405. With outputs the in-memory
%   limit holds.
%
%   SAMPLEFREQ, NSAMPLES, SENSITIVITY1 and SENSITIVITY2 are those of SCOPEGRAB (see HELP
%   SCOPEGRAB), and so are their errors and the coupling: 0 on both channels (SCOPESTAMP:
%   1), passed to the driver as it is; what it selects on the instrument is in the
%   documentation of the QV5 driver.
%   COUNT         the number of records, 1 or more; fractions are cut off. NSAMPLES times
%                 COUNT may be at most 16777216 (2^24 samples per channel, 256 MiB)
%                 unless the records go to a file alone.
%   FILENAME      optional: the MAT-file to write, a char row of at most 4095 bytes in
%                 UTF-8 (of any characters).
%
%   Opening the instrument once saves what opening it for every record would cost, which on
%   a real USB instrument can be far more than the record itself. Called with other than
%   five or six arguments it prints the usage text and returns nothing.
%
%   A call takes about COUNT*NSAMPLES/S(1) seconds plus the opening of the instrument;
%   one of more than 10 s warns once the instrument is set up, and between records tells
%   about every 10 s how far it has come (34 of 40 records taken, about 2 s left), both
%   with the identifier qv5:longCall (WARNING('off', 'qv5:longCall') turns both off).
%   Ctrl-C stops it after the record in progress (while the instrument opens: once it is
%   set up; in a 64-bit host: at once): the instrument is closed, the driver released, and
%   the call ends with no output, in Octave as Octave's own interrupt after printing
%   ERROR : interrupted after record k of COUNT, elsewhere with that error (identifier
%   qv5:interrupted), which CATCH catches; with FILENAME the text adds "; the records taken
%   are in FILENAME". HELP SCOPEGRAB and the README's "Long calls" say how to pass it on and
%   how to leave a long record.
%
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
%     ERROR : (2 * #samples + 1) * count must be at most 268435405 with a file and no outputs
%       (qv5:seriesTooLong) Ask for fewer or shorter records, or for no outputs with a file.
%     ERROR : filename must be text of at most 4095 bytes
%       (qv5:fileNotText) Pass the file's name as a char row.
%     ERROR : FILE exists already: a series never replaces a file
%       (qv5:fileExists) Choose another name, or move the file away first.
%     ERROR : cannot make FILE: no such folder
%       (qv5:fileNoFolder) Make the folder first, or name one that exists.
%     ERROR : cannot make FILE: the folder may not be written
%       (qv5:fileNotWritable) Name a folder you may write to.
%     ERROR : cannot write FILE (is the disk full?)
%     ERROR : cannot write record k to FILE (is the disk full?); the records before it are in the file
%       (qv5:fileWrite) Make room on the disk; the file holds the records taken before.
%     ERROR : interrupted after record k of N; the records taken are in FILE
%       (qv5:interrupted) Ctrl-C with a file; load the file for the records taken.
%   Those of the file but the last come before the instrument is opened.
%   A failure at record k (ERROR : StartMeasurement() or GetMeasurement(CH1_data, CH2_data))
%   ends the call with no output; the instrument is closed and the driver released, and a
%   file holds the records before k.
%
%   Example:
%     [m, t, s] = scopeseries(1e6, 500, 4, 4, 10);  % ten records of 500 samples
%     records = reshape(m, 500, 2, 10);             % samples x channel x record
%     average = mean(records(:, 1, :), 3);          % channel 1, averaged over the records
%     in_record = (0:499)' / s(1);                  % seconds from a record's first sample
%     fprintf('10 records at %g Hz within %d ms\n', s(1), t(end) - t(1));
%
%   More examples: series_average, log_series (see HELP SCOPEGRAB for where the examples are); in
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
%!error id=qv5:fileNotText scopeseries(1e6, 500, 4, 4, 2, 3)
%!test
%! f = [tempname() '.mat'];
%! [m, t] = scopeseries(1e6, 50, 4, 4, 3, f);
%! x = load(f);
%! delete(f);
%! assert(x.m, m);
%! assert(x.t, t);
%!demo
%! [m, t, s] = scopeseries(1e6, 500, 4, 4, 10);
%! records = reshape(m, 500, 2, 10);
%! hidden = ~have_window_system;   % no display: no window, the plot goes to a PNG file
%! if hidden
%!   warned = warning('off', 'Octave:gnuplot-graphics');
%!   figure('visible', 'off');
%!   warning(warned);
%! end
%! plot((0:499) / s(1) * 1000, squeeze(records(:, 1, :)), 'color', [0.7 0.7 0.7], ...
%!      (0:499) / s(1) * 1000, mean(records(:, 1, :), 3), 'k');
%! xlabel('ms from the first sample'); ylabel('V');
%! title(sprintf('scopeseries: 10 records of channel 1 within %d ms, and their average', t(end) - t(1)));
%! if hidden
%!   picture = [tempname '.png'];
%!   print('-dpngcairo', picture);
%!   close;
%!   fprintf('No display: the plot is in %s\n', picture);
%! end
