// The empty program each ground-floor library is linked into, whole, to show that it needs nothing above it.
int main() {
	return 0;
}
