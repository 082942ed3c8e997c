# fish completion for tarnwick-console
complete -c tarnwick-console -f
complete -c tarnwick-console -s y -l yes -d "Answer the question with OK"
complete -c tarnwick-console -s q -l quiet -d "Print only a failure, and the question unless --yes"
complete -c tarnwick-console -s v -l verbose -d "Print the details behind a failure"
complete -c tarnwick-console -s V -l version -d "Print the version"
complete -c tarnwick-console -l save-report -r -F -d "Save a support report to FILE"
complete -c tarnwick-console -l simulate -d "The built-in simulated device"
complete -c tarnwick-console -l simulate-slow -d "Flash slowly"
complete -c tarnwick-console -l simulate-refused -d "A device this user may not open"
complete -c tarnwick-console -l simulate-device -r -F -d "Keep the simulated device in FILE"
complete -c tarnwick-console -l simulate-fault -x -d "Fail the Nth packet"
complete -c tarnwick-console -l wait -x -d "Give up after SECONDS without a device"
