// libmvra.so / mvra.dll is the library core linked whole; this file only
// gives the shared library target a source of its own.
