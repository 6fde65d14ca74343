// Singletons as a chain: the latest object made is the singleton, and when it goes the one made before it is again.
#ifndef SINGLETON_CHAIN_H
#define SINGLETON_CHAIN_H

// p_previous names the member that links an object to the one made before it.
template <class T>
void singleton_chain_enter(T *&r_singleton, T *p_self, T *T::*p_previous) {
	p_self->*p_previous = r_singleton;
	r_singleton = p_self;
}

// Unlinks the object wherever it stands: objects may go in any order.
template <class T>
void singleton_chain_leave(T *&r_singleton, T *p_self, T *T::*p_previous) {
	if (r_singleton == p_self) {
		r_singleton = p_self->*p_previous;
		return;
	}
	for (T *s = r_singleton; s; s = s->*p_previous) {
		if (s->*p_previous == p_self) {
			s->*p_previous = p_self->*p_previous;
			return;
		}
	}
}

#endif
