function figure_handle = plot_figure
%PLOT_FIGURE A new figure for an example's plot: a window where there is a display (always in
%   MATLAB), else hidden, for KEEP_PLOT to write to a file. Warning states stay as they were.
if exist('OCTAVE_VERSION', 'builtin') == 0
  figure_handle = figure;
elseif have_window_system
  figure_handle = figure;
else
  % Without a display Octave plots through gnuplot, which needs no window.
  saved = warning('query', 'Octave:gnuplot-graphics');
  warning('off', 'Octave:gnuplot-graphics');
  figure_handle = figure('visible', 'off');
  warning(saved);
end
