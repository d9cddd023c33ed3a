function plot_capture(png_file)
%PLOT_CAPTURE Capture both channels once with scopegrab and plot them against time.
%   PLOT_CAPTURE takes 500 samples per channel at 1 MHz in the 4 V ranges and plots them at
%   the rate and in the ranges the instrument used, which scopegrab returns, in a figure
%   window. PLOT_CAPTURE(PNG_FILE) also writes the plot to the PNG file PNG_FILE. GNU Octave
%   without a display shows no window: it writes the plot to PNG_FILE, or else to a file of a
%   new name in the temporary folder. The last line printed says where the plot is.
%   That folder is TEMPDIR; the files stay there until deleted, also after PKG UNINSTALL QV5.
if nargin < 1
  png_file = '';
end
if exist('onCleanup')   % newer hosts: the session put back on every way out, Ctrl-C too
  guard = session_guard;
end
samplefreq = 1e6;   % Hz
samples = 500;      % per channel
sensitivity = 4;    % V full scale, both channels

[m, s] = scopegrab(samplefreq, samples, sensitivity, sensitivity);
t = (0:size(m, 1) - 1)' / s(1);   % seconds, at the rate the instrument used
full_scale = max(s(2:3));         % V, the larger of the ranges it chose

figure_handle = plot_figure;
plot(t, m(:, 1), t, m(:, 2));
ylim([-full_scale, full_scale]);   % the whole input range
xlabel('time (s)');
ylabel('voltage (V)');
if exist('OCTAVE_VERSION', 'builtin')   % the legend below the traces, where the range leaves room
  legend('channel 1', 'channel 2', 'location', 'south', 'orientation', 'horizontal');
else
  legend('channel 1', 'channel 2');
end
title(sprintf('%d samples at %g Hz, ranges %g V, %g V', samples, s(1), s(2), s(3)));
grid on;
picture = keep_plot(figure_handle, png_file);

fprintf('%d rows at %g Hz; channel 1 %.4f to %.4f V, channel 2 %.4f to %.4f V; picture: %s\n', ...
        size(m, 1), s(1), min(m(:, 1)), max(m(:, 1)), min(m(:, 2)), max(m(:, 2)), picture);
