function log_series(nrecords, mat_file, png_file)
%LOG_SERIES Log a series of records to a MAT-file as they are taken, then plot it from the file.
%   LOG_SERIES takes 40 records of 5000 samples per channel at 100 kHz (2 s in all) with
%   scopeseries, which writes each record to a MAT-file as soon as it is taken and holds
%   only one record in memory, as a long logging run would. It then reads the file back with
%   LOAD and plots the RMS value of each record of both channels against the time since the
%   first record, from the stamps the file holds. Ctrl-C, an error or a killed host would leave
%   every record taken before in the file, which LOAD reads in the same way.
%   LOG_SERIES(NRECORDS) takes NRECORDS records. LOG_SERIES(NRECORDS, MAT_FILE) logs to
%   MAT_FILE, which must not exist yet; without it, to a file of a new name in the temporary
%   folder. The file is left where it is: it is the measurement. LOG_SERIES(NRECORDS,
%   MAT_FILE, PNG_FILE) also writes the plot to the PNG file PNG_FILE. The plot is shown in
%   a figure window; GNU Octave without a display writes it to PNG_FILE, or else to a file
%   of a new name in the temporary folder. The last line printed says where both are.
if nargin < 1
  nrecords = 40;
end
if nargin < 2
  mat_file = '';
end
if isempty(mat_file)
  mat_file = [tempname '.mat'];   % a new name at every run: the file must not exist yet
end
if nargin < 3
  png_file = '';
end
if exist('onCleanup')   % newer hosts: the session put back on every way out, Ctrl-C too
  guard = session_guard;
end
samplefreq = 1e5;   % Hz
samples = 5000;     % per channel and record: 50 ms a record

% No outputs: the records go to the file alone, one record in memory at a time.
scopeseries(samplefreq, samples, 4, 4, nrecords, mat_file);

logged = load(mat_file);   % m, t and s as the outputs would have held them
m = logged.m;
stamps = logged.t;
s = logged.s;
taken = size(m, 2) / 2;
rms1 = sqrt(mean(m(:, 1:2:2 * taken) .^ 2));   % one value a record
rms2 = sqrt(mean(m(:, 2:2:2 * taken) .^ 2));
since = stamps - stamps(1);
since = (since + 86400000 * (since < 0)) / 1000;   % s; a series across UTC midnight

figure_handle = plot_figure;
plot(since, rms1, 'b.-', since, rms2, 'r.-');
if since(end) > 0   % records that came within one ms share their stamp
  xlim([0, since(end)]);
end
ylim([0, max(s(2), s(3))]);
xlabel('time since the first record was read (s)');
ylabel('RMS of the record (V)');
title(sprintf('%d records from the file; blue: channel 1, red: 2', taken));
grid on;
picture = keep_plot(figure_handle, png_file);

fprintf(['%d records of %d x 2 at %g Hz logged to %s over %.2f s from %s UTC; RMS %.4f V ' ...
         'and %.4f V; picture: %s\n'], taken, samples, s(1), mat_file, since(end), ...
        logged.began, mean(rms1), mean(rms2), picture);
