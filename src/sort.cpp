// sort.cpp - the quicksort family (being written).
