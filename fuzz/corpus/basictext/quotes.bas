10 data 1, "x:y", z:print "open
20 rem  Keep  this
 30  ? a$;b:if xto5 then 90
