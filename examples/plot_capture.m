% Captures both channels once with scopegrab and plots them against time, at the rate and in
% the ranges the instrument used, which scopegrab returns. MATLAB shows the figure; GNU
% Octave, which may run without a display, writes it to a PNG file instead: png_file if it
% is set before this script runs, else a file of a new name in the temporary folder. The
% last line printed says where the picture went.
samplefreq = 1e6;     % Hz
samples = 500;        % per channel
sensitivity = 4;      % V full scale, both channels

[m, s] = scopegrab(samplefreq, samples, sensitivity, sensitivity);
t = (0:size(m, 1) - 1)' / s(1);   % seconds, at the rate the instrument used
full_scale = max(s(2:3));         % V, the larger of the ranges it chose

in_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if in_octave
  if exist('png_file', 'var')
    picture = png_file;
  else
    picture = [tempname '.png'];   % a new name at every run: never one another user holds
  end
  % Headless plotting goes through gnuplot, which needs no Ghostscript for PNG.
  warning('off', 'Octave:gnuplot-graphics');
  warning('off', 'print:nogs');
  figure_handle = figure('visible', 'off');
else
  figure_handle = figure;
end
plot(t, m(:, 1), t, m(:, 2));
ylim([-full_scale, full_scale]);   % the whole input range
xlabel('time (s)');
ylabel('voltage (V)');
if in_octave   % the picture's legend below the traces, where the range leaves room
  legend('channel 1', 'channel 2', 'location', 'south', 'orientation', 'horizontal');
else
  legend('channel 1', 'channel 2');
end
title(sprintf('%d samples at %g Hz, ranges %g V, %g V', samples, s(1), s(2), s(3)));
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

fprintf('%d rows at %g Hz; channel 1 %.4f to %.4f V, channel 2 %.4f to %.4f V; picture: %s\n', ...
        size(m, 1), s(1), min(m(:, 1)), max(m(:, 1)), min(m(:, 2)), max(m(:, 2)), picture);
