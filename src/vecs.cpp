// vecs.cpp - vector helpers and clocks (being written).
