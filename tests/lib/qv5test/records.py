"""The texts tests/records/check_record_file.py expects of scopeseries' file where the case table cannot
make the cause (a full disk, a folder that may not be written, Ctrl-C), so that the docs' test
of messages takes them as expected too."""

FULL_DISK = ("ERROR : cannot write record %d to full/x.mat (is the disk full?); the records "
             "before it are in the file\n")
READ_ONLY = "ERROR : cannot make ro/x.mat: the folder may not be written\n"
TOO_FULL = "ERROR : cannot write tiny/x.mat (is the disk full?)\n"
INTERRUPTED = "ERROR : interrupted after record %d of 40; the records taken are in stopped.mat\n"

# One instance of each, for the docs' test.
RECORD_FILE_TEXTS = [FULL_DISK % 1, READ_ONLY, TOO_FULL, INTERRUPTED % 1]
