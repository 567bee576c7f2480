// The unit that builds the tests' shared precompiled header (TestPch.h); it holds no code.
