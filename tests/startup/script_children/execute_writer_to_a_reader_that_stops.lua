-- A pipeline whose reader ends after one byte: the writer before it ends as a shell's does,
-- and "status.txt" holds the status it ended with.
os.execute("(yes; echo $? > status.txt) | head -c 1 > /dev/null")
