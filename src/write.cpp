// write.cpp - writers of the text format (being written).
