function series_average(nrecords, png_file)
%SERIES_AVERAGE Take a series of records with scopeseries and plot them with their average.
%   SERIES_AVERAGE takes 20 records of 502 samples per channel at 1 MHz from one opening of
%   the instrument, overlays channel 1 of every record and their average in one plot, and
%   reports how far the records lie from their average and how fast they came. The
%   instrument is not triggered on the signal, so each record starts at another point of it:
%   the records differ, and their average is smaller than the signal.
%   SERIES_AVERAGE(NRECORDS) takes NRECORDS records. SERIES_AVERAGE(NRECORDS, PNG_FILE) also
%   writes the plot to the PNG file PNG_FILE. The plot is shown in a figure window; GNU Octave
%   without a display writes it to PNG_FILE, or else to a file of a new name in the temporary
%   folder. The last line printed says where the plot is.
%   That folder is TEMPDIR; the files stay there until deleted, also after PKG UNINSTALL QV5.
if nargin < 1
  nrecords = 20;
end
if nargin < 2
  png_file = '';
end
if exist('onCleanup')   % newer hosts: the session put back on every way out, Ctrl-C too
  guard = session_guard;
end
samplefreq = 1e6;   % Hz
samples = 502;      % per channel and record: not a whole number of periods of the signal

[m, stamps, s] = scopeseries(samplefreq, samples, 4, 4, nrecords);
pages = reshape(m, samples, 2, nrecords);   % samples x channel x record
channel1 = reshape(pages(:, 1, :), samples, nrecords);
average = mean(channel1, 2);
spread = max(max(abs(channel1 - average * ones(1, nrecords))));
t = (0:samples - 1)' * 1e6 / s(1);   % microseconds, at the rate the instrument used

figure_handle = plot_figure;
plot(t, channel1, 'color', [0.75 0.75 0.75]);
hold on;
plot(t, average, 'b', 'linewidth', 2);
hold off;
xlim([t(1), t(end)]);
ylim([-s(2), s(2)]);   % the whole range of channel 1
xlabel('time (us)');
ylabel('channel 1 (V)');
title(sprintf('%d records at %g Hz; blue: their average', nrecords, s(1)));
grid on;
picture = keep_plot(figure_handle, png_file);

span = stamps(end) - stamps(1);   % whole milliseconds
if span < 0
  span = span + 86400000;   % a series across UTC midnight
end
fprintf(['%d records of %d x 2, the last read %d ms after the first; average from %.4f ' ...
         'to %.4f V, records up to %.4f V from it; picture: %s\n'], ...
        nrecords, samples, span, min(average), max(average), spread, picture);
