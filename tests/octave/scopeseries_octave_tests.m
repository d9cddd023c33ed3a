% scopeseries in GNU Octave, the real host, on the simulated instrument.

## The records, taken one after the other, are one long capture cut into pages.
%!test
%! before = utc_ms ();
%! [m, t] = scopeseries (1e6, 300, 4, 0.8, 4);
%! after = utc_ms ();
%! assert (size (m), [300 8]);
%! long = scopegrab (1e6, 1200, 4, 0.8);
%! pages = reshape (m, 300, 2, 4);
%! assert (reshape (pages(:, 1, :), [], 1), long(:, 1));
%! assert (reshape (pages(:, 2, :), [], 1), long(:, 2));
%! assert (size (t), [1 4]);
%! assert (t, round (t));
%! if (before > after)   # across UTC midnight
%!   t(t <= after) += 86400000;
%!   after += 86400000;
%! end
%! assert (all (diff (t) >= 0) && t(1) >= before && t(end) <= after);

%!test
%! m = scopeseries (1e6, 10, 4, 4, 2.9);
%! assert (size (m), [10 4]);

%!test
%! printed = evalc ("scopeseries (1e6, 500, 4, 4)");
%! assert (printed, ["Five or six input arguments required for measurements : \n" ...
%!                   " >>scopeseries(samplefreq,#samples,sensitivity1,sensitivity2,count[,filename])\n"]);

%!error <count must be at least 1> scopeseries (1e6, 500, 4, 4, 0)
%!error <count must be a real double> scopeseries (1e6, 500, 4, 4, "2")
%!error <#samples \* count must be at most 16777216> scopeseries (1e6, 4097, 4, 4, 4096)

## The largest series: 2^24 samples per channel.
%!test
%! m = scopeseries (1e6, 4096, 4, 4, 4096);
%! assert (size (m), [4096 8192]);
%! assert ([min(m(:, 8191)), max(m(:, 8191))], [-1.5, 1.5]);   # the last record is filled
%! assert (all (abs (m(:, 8192)) == 1));
%! clear m;

## The series limit at its edges: the product of the truncated #samples and count, at most
## 2^24 = 16777216.
%!test
%! N = "scopeseries: ERROR : #samples * count must be at most 16777216";
%! edges = {
%!   65281,   257,   N    # 16777217, one above
%!   65535.5, 256.5, ""   # 65535 x 256 = 16776960, though 65535.5 x 256.5 is above
%!   4096.9,  4096.9, ""  # 4096 x 4096 = 16777216, the most
%! };
%! for k = 1:rows (edges)
%!   [caught, out] = error_of (@() scopeseries (1e6, edges{k, 1}, 4, 4, edges{k, 2}), 1);
%!   assert (caught, edges{k, 3});
%!   if (isempty (caught))
%!     assert (size (out{1}), [fix(edges{k, 1}), 2 * fix(edges{k, 2})]);
%!   end
%!   clear out;
%! end

## A failure at the third record ends the call with no output, the driver released.
%!test
%! fails_with ("QV5_SIM_FAIL", "StartMeasurement@3", @() scopeseries (1e6, 100, 4, 4, 5), ...
%!             "scopeseries: ERROR : StartMeasurement()");
%! assert (isempty (strfind (fileread ("/proc/self/maps"), "qv5_m.dll")));
%! assert (size (scopeseries (1e6, 100, 4, 4, 5)), [100 10]);

## Awkward counts: each gives its error, and the next call captures.
%!test
%! C = "ERROR : count must be at least 1";
%! R = "ERROR : count must be a real double";
%! N = "ERROR : #samples * count must be at most 16777216";
%! cases = {NaN, C; -Inf, C; -0, C; 0.99, C; Inf, N; 2^63, N; realmax, N; [], R; "2", R;
%!          {2}, R; true, R; int8(2), R; single(2), R; 2i, R; sparse(2), R};
%! for k = 1:rows (cases)
%!   assert (error_of (@() scopeseries (1e6, 10, 4, 4, cases{k, 1})), ["scopeseries: " cases{k, 2}]);
%!   assert (size (scopeseries (1e6, 10, 4, 4, 2)), [10 4]);
%! end

## With a file, each record goes there as it is taken: Octave's load gives m, t and s as the
## outputs hold them, and what was asked and when.
%!test
%! f = [tempname() ".mat"];
%! [m, t, s] = scopeseries (3e7, 200, 3, 0.8, 5, f);
%! x = load (f);
%! delete (f);
%! assert (x.m, m);
%! assert (x.t, t);
%! assert (x.s, s);
%! assert (x.request, [3e7 200 3 0.8 5]);
%! assert (ischar (x.began) && numel (x.began) == 23);
%! assert (datenum (x.began, "yyyy-mm-dd HH:MM:SS.FFF") - datenum (datestr (now)) < 1);

## A name of non-Latin characters, in UTF-8 as Octave holds text.
%!test
%! f = fullfile (tempdir (), "測定-données.mat");
%! scopeseries (1e6, 10, 4, 4, 2, f);
%! x = load (f);
%! delete (f);
%! assert (size (x.m), [10 4]);

## With a file and no outputs, a series goes past the in-memory limit: 65535 x 257 samples.
%!test
%! f = [tempname() ".mat"];
%! scopeseries (1e6, 65535, 4, 4, 257, f);
%! x = load (f, "t", "s");
%! info = dir (f);
%! delete (f);
%! assert (size (x.t), [1 257]);
%! assert (info.bytes > 16 * 65535 * 257);

## The file's refusals, each before the instrument opens, with its identifier; an existing
## file is left as it was.
%!test
%! f = [tempname() ".mat"];
%! fid = fopen (f, "w"); fprintf (fid, "mine"); fclose (fid);
%! cases = {f, "qv5:fileExists", "exists already: a series never replaces a file"
%!          fullfile(tempname(), "x.mat"), "qv5:fileNoFolder", "no such folder"
%!          4, "qv5:fileNotText", "filename must be text"
%!          "", "qv5:fileNotText", "filename must be text"
%!          ["ab"; "cd"], "qv5:fileNotText", "filename must be text"
%!          {f}, "qv5:fileNotText", "filename must be text"};
%! for k = 1:rows (cases)
%!   try
%!     scopeseries (1e6, 10, 4, 4, 2, cases{k, 1});
%!     error ("not refused: case %d", k);
%!   catch err
%!     assert (err.identifier, cases{k, 2});
%!     assert (! isempty (strfind (err.message, cases{k, 3})), err.message);
%!   end
%! end
%! assert (fileread (f), "mine");
%! delete (f);

## A driver error at record 3 leaves the two records before it in the file.
%!test
%! f = [tempname() ".mat"];
%! fails_with ("QV5_SIM_FAIL", "GetMeasurement@3", @() scopeseries (1e6, 100, 4, 4, 5, f), ...
%!             "scopeseries: ERROR : GetMeasurement(CH1_data, CH2_data)");
%! x = load (f);
%! delete (f);
%! m = scopeseries (1e6, 100, 4, 4, 2);
%! assert (x.m, m);
%! assert (size (x.t), [1 2]);
