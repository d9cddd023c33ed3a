function picture = keep_plot(figure_handle, png_file)
%KEEP_PLOT Writes an example's plot to the PNG file PNG_FILE if one is named, and a hidden
%   figure's (no display) to a file of a new name in the temporary folder if not, and closes
%   a hidden figure. Returns where the plot is: the file, or 'figure window'. Warning states
%   stay as they were.
is_hidden = strcmp(get(figure_handle, 'visible'), 'off');
picture = png_file;
if isempty(picture)
  if is_hidden
    picture = [tempname '.png'];   % a new name at every run: never one another user holds
  end
end
if isempty(picture)
  picture = 'figure window';
elseif exist('OCTAVE_VERSION', 'builtin') == 0
  print(figure_handle, '-dpng', picture);
else
  % PNG needs no Ghostscript; through gnuplot it takes the cairo terminal.
  device = '-dpng';
  if strcmp(get(figure_handle, '__graphics_toolkit__'), 'gnuplot')
    device = '-dpngcairo';
  end
  saved = warning('query', 'print:nogs');
  warning('off', 'print:nogs');
  try
    print(figure_handle, device, '-S800,500', picture);
  catch
    % A busy machine now and then keeps Octave from reading gnuplot's list of terminals, and
    % print then says pngcairo is not available: a second try finds it.
    try
      print(figure_handle, device, '-S800,500', picture);
    catch
      warning(saved);
      error(lasterr);
    end
  end
  warning(saved);
end
if is_hidden
  close(figure_handle);
end
