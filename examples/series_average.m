% Takes a series of records with scopeseries from one opening of the instrument, overlays
% channel 1 of every record and their average in one plot, and reports how far the records
% lie from their average and how fast they came. The instrument is not triggered on the
% signal, so each record starts at another point of it: the records differ, and their average
% is smaller than the signal. MATLAB shows the figure; GNU Octave, which may run without a
% display, writes it to a PNG file instead: png_file if it is set before this script runs,
% else a file of a new name in the temporary folder. Set count before running this script to
% choose how many records.
if ~exist('count', 'var')
  count = 20;
end
samplefreq = 1e6;   % Hz
samples = 502;      % per channel and record: not a whole number of periods of the signal

[m, stamps, s] = scopeseries(samplefreq, samples, 4, 4, count);
records = reshape(m, samples, 2, count);   % samples x channel x record
channel1 = reshape(records(:, 1, :), samples, count);
average = mean(channel1, 2);
spread = max(max(abs(channel1 - average * ones(1, count))));
t = (0:samples - 1)' * 1e6 / s(1);   % microseconds, at the rate the instrument used

in_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if in_octave
  if exist('png_file', 'var')
    picture = png_file;
  else
    picture = [tempname '.png'];   % a new name at every run: never one another user holds
  end
  warning('off', 'Octave:gnuplot-graphics');
  warning('off', 'print:nogs');
  figure_handle = figure('visible', 'off');
else
  figure_handle = figure;
end
plot(t, channel1, 'color', [0.75 0.75 0.75]);
hold on;
plot(t, average, 'b', 'linewidth', 2);
hold off;
xlim([t(1), t(end)]);
ylim([-s(2), s(2)]);   % the whole range of channel 1
xlabel('time (us)');
ylabel('channel 1 (V)');
title(sprintf('%d records at %g Hz; blue: their average', count, s(1)));
grid on;
if in_octave
  % A busy machine now and then keeps Octave from reading gnuplot's list of terminals, and
  % print then says pngcairo is not available: a second try finds it.
  try
    print(figure_handle, '-dpngcairo', '-S800,500', picture);
  catch
    print(figure_handle, '-dpngcairo', '-S800,500', picture);
  end
  close(figure_handle);
else
  picture = 'figure window';
end

span = stamps(end) - stamps(1);   % whole milliseconds
if span < 0
  span = span + 86400000;   % a series across UTC midnight
end
fprintf(['%d records of %d x 2, the last read %d ms after the first; average from %.4f ' ...
         'to %.4f V, records up to %.4f V from it; picture: %s\n'], ...
        count, samples, span, min(average), max(average), spread, picture);
