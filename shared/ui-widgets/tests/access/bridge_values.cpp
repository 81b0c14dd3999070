// The sanitizers' settings of the apps whose clients read values and texts.
//
// The system's accessibility bridge asks a node for its value and its text when a client reads
// the current value, and never frees the text it is handed. Full stacks let the leak check tell
// that text from ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libatk-bridge-2.0.so\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
