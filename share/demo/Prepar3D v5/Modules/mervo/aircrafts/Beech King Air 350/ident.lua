simfolder="king air"
