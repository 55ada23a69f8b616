// fmt.cpp - element formatting for the text writers (being written).
