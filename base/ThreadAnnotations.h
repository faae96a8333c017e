#pragma once

// Attributes for clang's thread-safety analysis (-Wthread-safety): which capability (a mutex)
// guards a member, which functions expect it held, which take or let go of it themselves.
// The analysis is a compile-time check only; the attributes change no generated code. A
// compiler without them (g++, which builds the program) sees nothing. The build option
// DORVANE_THREAD_SAFETY turns the check on with clang.

#if defined(__has_attribute)
#if __has_attribute(guarded_by) && __has_attribute(capability)
#define DORVANE_THREAD_ATTRIBUTE(x) __attribute__((x))
#endif
#endif
#ifndef DORVANE_THREAD_ATTRIBUTE
#define DORVANE_THREAD_ATTRIBUTE(x)
#endif

// --- on types ---

// The type is a capability (a mutex); the name shows in the warnings.
#define CAPABILITY(name) DORVANE_THREAD_ATTRIBUTE(capability(name))
// The type holds a capability for the object's lifetime (RAII), taken in a constructor.
#define SCOPED_CAPABILITY DORVANE_THREAD_ATTRIBUTE(scoped_lockable)

// --- on data members ---

// The member is read or written only with the capability held.
#define GUARDED_BY(x) DORVANE_THREAD_ATTRIBUTE(guarded_by(x))
// What the pointer member points to is read or written only with the capability held.
#define PT_GUARDED_BY(x) DORVANE_THREAD_ATTRIBUTE(pt_guarded_by(x))
// Lock order between capabilities.
#define ACQUIRED_BEFORE(...) DORVANE_THREAD_ATTRIBUTE(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) DORVANE_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))

// --- on functions ---

// The caller must hold the capabilities (exclusively or shared).
#define REQUIRES(...) DORVANE_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) DORVANE_THREAD_ATTRIBUTE(requires_shared_capability(__VA_ARGS__))
// The function takes the capabilities and returns holding them.
#define ACQUIRE(...) DORVANE_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) DORVANE_THREAD_ATTRIBUTE(acquire_shared_capability(__VA_ARGS__))
// The function lets go of capabilities the caller held.
#define RELEASE(...) DORVANE_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) DORVANE_THREAD_ATTRIBUTE(release_shared_capability(__VA_ARGS__))
#define RELEASE_GENERIC(...) DORVANE_THREAD_ATTRIBUTE(release_generic_capability(__VA_ARGS__))
// The function tries to take the capabilities; the first argument is the return value that
// means it did.
#define TRY_ACQUIRE(...) DORVANE_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define TRY_ACQUIRE_SHARED(...) DORVANE_THREAD_ATTRIBUTE(try_acquire_shared_capability(__VA_ARGS__))
// The caller must not hold the capabilities (the function takes them itself).
#define EXCLUDES(...) DORVANE_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// The function checks at run time that the capability is held; the analysis takes it as held
// afterwards.
#define ASSERT_CAPABILITY(x) DORVANE_THREAD_ATTRIBUTE(assert_capability(x))
#define ASSERT_SHARED_CAPABILITY(x) DORVANE_THREAD_ATTRIBUTE(assert_shared_capability(x))
// The function returns a reference to the capability.
#define RETURN_CAPABILITY(x) DORVANE_THREAD_ATTRIBUTE(lock_returned(x))
// The function is not checked. Use on the smallest function possible, with a comment saying
// what the analysis cannot see.
#define NO_THREAD_SAFETY_ANALYSIS DORVANE_THREAD_ATTRIBUTE(no_thread_safety_analysis)
