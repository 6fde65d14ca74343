// Placeholder for the engine string; replaced by the full copy-on-write String.
#ifndef RSTRING_H
#define RSTRING_H

class String {
public:
	String() {}
	String(const char *) {}
};

#endif
