// binary.cpp - the binary format (being written).
