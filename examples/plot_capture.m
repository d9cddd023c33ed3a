% Captures both channels once with scopegrab and plots them to a PNG file, without a display.
% Set png_file before running this script to choose where the picture goes.
if (! exist ("png_file", "var"))
  png_file = "qv5_capture.png";
end
samplefreq = 1e6;     % Hz
samples = 500;        % per channel
sensitivity = 4;      % V full scale, both channels

m = scopegrab (samplefreq, samples, sensitivity, sensitivity);
t = (0:rows (m) - 1)' / samplefreq;   % seconds

% Headless plotting goes through gnuplot, which needs no Ghostscript for PNG.
warning ("off", "Octave:gnuplot-graphics");
warning ("off", "print:nogs");
figure_handle = figure ("visible", "off");
plot (t, m(:, 1), t, m(:, 2));
set (gca, "fontsize", 6);
ylim ([-sensitivity, sensitivity]);   % the whole input range
xlabel ("time (s)");
ylabel ("voltage (V)");
legend ("channel 1", "channel 2");
title (sprintf ("QV5 capture: %d samples at %g Hz, %g V range", samples, samplefreq, sensitivity), ...
       "fontsize", 7);
grid on;
print (figure_handle, "-dpngcairo", "-S800,500", png_file);
close (figure_handle);

printf ("%d rows at %g Hz; channel 1 %.4f to %.4f V, channel 2 %.4f to %.4f V; picture: %s\n", ...
        rows (m), samplefreq, min (m(:, 1)), max (m(:, 1)), min (m(:, 2)), max (m(:, 2)), png_file);
