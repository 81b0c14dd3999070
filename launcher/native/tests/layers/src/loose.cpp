// Planted beside the folders of src/, where the layers check finds no folder it belongs to.
